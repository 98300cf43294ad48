#include "sky/sky_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ocultacoes::sky {
namespace {

TEST(SkyGeometry, IlluminatedFractionFollowsThePhaseAngle) {
  struct Case {
    double phaseAngle, fraction;
  } cases[] = {{0, 1}, {60, 0.75}, {90, 0.5}, {120, 0.25}, {180, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(illuminatedFraction(c.phaseAngle), c.fraction, 1e-12) << c.phaseAngle;
  }
}

TEST(SkyGeometry, PhaseAngleIsTheAngleAtTheMoon) {
  // Sun far along +x, observer at the origin, Moon along +y: quarter Moon.
  EXPECT_NEAR(phaseAngle({0, 1, 0}, {1e6, 0, 0}, {0, 0, 0}), 90, 1e-4);
  // Moon between the observer and the Sun: new Moon, 180; opposite: full, 0.
  EXPECT_NEAR(phaseAngle({1, 0, 0}, {1e6, 0, 0}, {0, 0, 0}), 180, 1e-9);
  EXPECT_NEAR(phaseAngle({-1, 0, 0}, {1e6, 0, 0}, {0, 0, 0}), 0, 1e-9);
}

TEST(SkyGeometry, LimbIsBrightWithinNinetyDegreesOfTheSunsDirection) {
  struct Case {
    double contact, sun;
    Limb limb;
  } cases[] = {
      {270, 270, Limb::Bright}, {90, 270, Limb::Dark},   {0, 270, Limb::Bright},
      {180, 270, Limb::Bright}, {179, 270, Limb::Dark},  {350, 20, Limb::Bright},
      {200, 20, Limb::Dark},    {110, 20, Limb::Bright}, {111, 20, Limb::Dark},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limbAt(c.contact, c.sun), c.limb) << c.contact << " " << c.sun;
  }
}

TEST(SkyGeometry, BrightLimbFacesTheSunOnTheSky) {
  // Moon on the equator at RA 90 deg, Sun at RA 0 (west of the Moon, as
  // for a waxing Moon): the bright limb faces west, PA 270. With the Sun at
  // RA 180 it faces east (90); with the Sun north of the Moon, north (0).
  Vec3 observer{0, 0, 0};
  Vec3 moon = 384400 * unitFromRaDec(90, 0);
  EXPECT_NEAR(brightLimbPositionAngle(moon, 1.5e8 * unitFromRaDec(0, 0), observer), 270, 1e-6);
  EXPECT_NEAR(brightLimbPositionAngle(moon, 1.5e8 * unitFromRaDec(180, 0), observer), 90, 1e-6);
  EXPECT_NEAR(brightLimbPositionAngle(moon, 1.5e8 * unitFromRaDec(90, 40), observer), 0, 1e-6);
}

// Meeus, Astronomical Algorithms (2nd ed.), example 48.a: 1992 April 12,
// 0h TD, the Moon at RA 134.688470, Dec +13.768368, 368410 km; the Sun at
// RA 20.6579, Dec +8.6964, 149971520 km. The book gives i = 69.0756,
// k = 0.6786 and, for the bright limb, chi = 285.0 degrees.
TEST(SkyGeometry, ThePhaseAndTheBrightLimbOfTheTextbookExample) {
  Vec3 moon = 368410 * unitFromRaDec(134.688470, 13.768368);
  Vec3 sun = 149971520 * unitFromRaDec(20.6579, 8.6964);
  Vec3 centre{0, 0, 0};
  EXPECT_NEAR(phaseAngle(moon, sun, centre), 69.0756, 0.0005);
  EXPECT_NEAR(illuminatedFraction(phaseAngle(moon, sun, centre)), 0.6786, 0.00005);
  EXPECT_NEAR(brightLimbPositionAngle(moon, sun, centre), 285.0, 0.05);
}

TEST(SkyGeometry, PhaseFromTheEclipticLongitudes) {
  // Sun at longitude 0; the Moon 90 deg east of it is waxing, 90 west waning.
  const double eps = 23.44;
  Vec3 sun{1.5e8, 0, 0};
  auto atLongitude = [&](double lonDeg) {
    double l = lonDeg * kDegToRad;
    double e = eps * kDegToRad;
    return Vec3{384400 * std::cos(l), 384400 * std::sin(l) * std::cos(e),
                384400 * std::sin(l) * std::sin(e)};
  };
  EXPECT_EQ(phaseOf(atLongitude(90), sun, eps), Phase::Waxing);
  EXPECT_EQ(phaseOf(atLongitude(179), sun, eps), Phase::Waxing);
  EXPECT_EQ(phaseOf(atLongitude(270), sun, eps), Phase::Waning);
  EXPECT_EQ(phaseOf(atLongitude(-5), sun, eps), Phase::Waning);
}

TEST(SkyGeometry, TrueAltitudeOfAStarOnTheMeridian) {
  // Upper transit: 90 - |latitude - declination|; lower transit:
  // |latitude + declination| - 90.
  EXPECT_NEAR(trueAltitude(30, 10, -20, 30), 60, 1e-9);
  EXPECT_NEAR(trueAltitude(30, 10, -20, 210), -80, 1e-9);
}

}  // namespace
}  // namespace ocultacoes::sky
