// Position, parallactic and vertex angles of a limb point.

#include "geometry/limb_angles.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ocultacoes {
namespace {

/// Which angles a case asks for: a contact's, or a limit's of either side.
enum class Mode { Contacts, NorthernLimit, SouthernLimit };

LimbAngles anglesFor(const PlaneState& p, const ObserverSite& site, Mode mode) {
  switch (mode) {
    case Mode::Contacts:
      return contactAngles(p, site);
    case Mode::NorthernLimit:
      return limitAngles(p, site, LimitSide::Northern);
    case Mode::SouthernLimit:
      break;
  }
  return limitAngles(p, site, LimitSide::Southern);
}

constexpr double kDR = 3.14159265359 / 180;

/// A state on the meridian (H = 0) with the body at 45 degrees, the site
/// north of the axis (eta > 0), and the given offset and rates.
PlaneState stateWith(double u, double v, double a, double b) {
  PlaneState p{};
  p.u = u;
  p.v = v;
  p.a = a;
  p.b = b;
  p.H = 0;
  p.sinH = 0;
  p.cosH = 1;
  p.trueAlt = 45;
  p.eta = 0.5;
  return p;
}

const ObserverSite kEquator = siteFromGeodetic(0, 0, 0);

struct ApCase {
  double u, v, a, b;
  Mode mode;
  double positionAngle;
};

// AP from the quadrant rules: contacts atan2(-u, -v); limits the normal
// (-b, a), turned by 180 for the southern limit.
const ApCase kPositionAngles[] = {
    {1, -1, 0.5, 0, Mode::Contacts, 315},
    {1, 1, 0.5, 0, Mode::Contacts, 225},
    {-1, -1, 0.5, 0, Mode::Contacts, 45},
    {-1, 1, 0.5, 0, Mode::Contacts, 135},
    {0, 0.3, 0.5, 0, Mode::Contacts, 180},
    {0, -0.3, 0.5, 0, Mode::Contacts, 0},
    {0.2, 0.1, 0.5, 0, Mode::NorthernLimit, 0},
    {0.2, 0.1, 0.5, 0, Mode::SouthernLimit, 180},
    {0.2, 0.1, 0.5, 0.5, Mode::NorthernLimit, 315},
    {0.2, 0.1, 0.5, 0.5, Mode::SouthernLimit, 135},
    {0.2, 0.1, 0.5, -0.5, Mode::NorthernLimit, 45},
    // Degenerate directions (v = 0, a = 0): the limiting direction.
    {1, 0, 0.5, 0, Mode::Contacts, 270},
    {-1, 0, 0.5, 0, Mode::Contacts, 90},
    {0, 0, 0.5, 0, Mode::Contacts, 0},
    {0, 0, 0, 1, Mode::NorthernLimit, 270},
    {0, 0, 0, 1, Mode::SouthernLimit, 90},
    {0, 0, 0, -1, Mode::NorthernLimit, 90},
    {0, 0, 0, -1, Mode::SouthernLimit, 270},
    {0, 0, 0, 0, Mode::NorthernLimit, 0},
    {0, 0, 0, 0, Mode::SouthernLimit, 180},
};

TEST(PositionAngles, QuadrantsOfThePositionAngle) {
  for (const ApCase& c : kPositionAngles) {
    SCOPED_TRACE(::testing::Message() << "u " << c.u << " v " << c.v << " a " << c.a << " b " << c.b
                                      << " mode " << static_cast<int>(c.mode));
    LimbAngles angles = anglesFor(stateWith(c.u, c.v, c.a, c.b), kEquator, c.mode);
    EXPECT_NEAR(angles.positionAngle, c.positionAngle, 1e-9);
    // On the meridian with eta > 0: q = 0 and AV = AP.
    EXPECT_EQ(angles.parallacticAngle, 0);
    EXPECT_NEAR(angles.vertexAngle, c.positionAngle, 1e-9);
  }
}

TEST(PositionAngles, MeridianSouthOfTheAxisTurnsQ) {
  PlaneState p = stateWith(-1, -1, 0.5, 0);
  p.eta = -0.5;
  LimbAngles angles = anglesFor(p, kEquator, Mode::Contacts);
  EXPECT_NEAR(angles.parallacticAngle, 180, 1e-12);
  EXPECT_NEAR(angles.vertexAngle, 45 - 180 + 360, 1e-9);
}

TEST(PositionAngles, VertexAngleWrapsBelowZero) {
  // AP = 10 (offset toward 10 degrees east of north) and q = 30
  // (sin q = sin H cos(phi)/cos h = 0.5 at latitude 0, h = 0).
  PlaneState p = stateWith(-std::sin(10 * kDR), -std::cos(10 * kDR), 0.5, 0);
  p.H = 30 * kDR;
  p.sinH = 0.5;
  p.cosH = std::cos(p.H);
  p.trueAlt = 0;
  LimbAngles angles = anglesFor(p, kEquator, Mode::Contacts);
  EXPECT_NEAR(angles.positionAngle, 10, 1e-9);
  EXPECT_NEAR(angles.parallacticAngle, 30, 1e-9);
  EXPECT_NEAR(angles.vertexAngle, 340, 1e-9);
}

TEST(PositionAngles, ParallacticAngleFromHourAngleLatitudeAndAltitude) {
  // sin q = sin H cos(phi)/cos h with H = -40, phi = 35, h = 25 degrees
  // (python3: sin q = -0.58100..., q = -35.52... -> 324.47...).
  ObserverSite site = siteFromGeodetic(35, 0, 0);
  PlaneState p = stateWith(0.1, 0.2, 0.5, 0);
  p.H = -40 * kDR;
  p.sinH = std::sin(p.H);
  p.trueAlt = 25;
  double sinQ = std::sin(-40 * kDR) * std::cos(35 * kDR) / std::cos(25 * kDR);
  double expected = std::asin(sinQ) / kDR + 360;
  EXPECT_NEAR(anglesFor(p, site, Mode::Contacts).parallacticAngle, expected, 1e-9);
}

TEST(PositionAngles, WorkedExampleOfThePlane) {
  ElementSet e{};
  e.L0 = 0.27;
  e.x1 = 0.5;
  e.y0 = 0.3;
  e.mu1 = 15;
  ObserverSite site = siteFromGeodetic(10, 0, 0);
  LimbAngles angles = anglesFor(evaluatePlane(e, site, 0), site, Mode::Contacts);
  EXPECT_EQ(angles.positionAngle, 180);
  EXPECT_EQ(angles.parallacticAngle, 0);
  EXPECT_EQ(angles.vertexAngle, 180);
}

TEST(PositionAngles, DegenerateParallacticAnglesStayFinite) {
  // sin q just beyond 1 (1 - sin^2 q < 0), the body at the zenith (cos h
  // about -1e-13 with this value of pi), and h = 90 with sin H = 0.
  PlaneState beyond = stateWith(0.1, 0.2, 0.5, 0);
  beyond.H = 90 * kDR;
  beyond.sinH = 1;
  beyond.trueAlt = 1e-6;
  PlaneState zenith = stateWith(0.1, 0.2, 0.5, 0);
  zenith.H = 30 * kDR;
  zenith.sinH = 0.5;
  zenith.trueAlt = 90;
  PlaneState zenithMeridian = stateWith(0.1, 0.2, 0.5, 0);
  zenithMeridian.trueAlt = 90;
  for (const PlaneState& p : {beyond, zenith, zenithMeridian}) {
    for (Mode mode : {Mode::Contacts, Mode::NorthernLimit, Mode::SouthernLimit}) {
      LimbAngles angles = anglesFor(p, kEquator, mode);
      EXPECT_TRUE(std::isfinite(angles.positionAngle));
      EXPECT_TRUE(std::isfinite(angles.parallacticAngle));
      EXPECT_TRUE(std::isfinite(angles.vertexAngle));
      EXPECT_GE(angles.parallacticAngle, 0);
      EXPECT_LE(angles.parallacticAngle, 360);
      EXPECT_GE(angles.vertexAngle, 0);
      EXPECT_LE(angles.vertexAngle, 360);
    }
  }
  EXPECT_NEAR(anglesFor(beyond, kEquator, Mode::Contacts).parallacticAngle, 90, 1e-9);
}

}  // namespace
}  // namespace ocultacoes
