// True and apparent altitude with refraction, the altitude scale factor, and
// the stop when the sine of the altitude leaves its range through rounding.

#include "geometry/altitude.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "geometry/plane_state.hpp"
#include "local/contact_solver.hpp"
#include "local/local_circumstances.hpp"

namespace ocultacoes {
namespace {

constexpr double kDR = 3.14159265359 / 180;

/// At latitude 0 with cos d = 1, the sine of the altitude is cos H itself.
Altitude altitudeFromSine(double s) {
  return starAltitude(0, 0, 1, s);
}

struct RefractionCase {
  double trueAlt;      // degrees
  double refraction;   // arcminutes
  double apparentAlt;  // degrees
};

// Expected values: python3, R = 0.98/tan((h + 10.3/(h + 5.11)) DR) + 0.00185,
// h' = h + R/60, DR = 3.14159265359/180.
const RefractionCase kRefraction[] = {
    {0, 27.847231212508923, 0.46412052020848205},
    {10, 5.1974648892865316, 10.086624414821442},
    {20, 2.6355560770263562, 20.043925934617107},
    {45, 0.97484363303523569, 45.016247393883923},
    {90, -2.3156818608656426e-06, 89.999999961405308},
    {-10, -4.5669751296863943, -10.076116252161439},
};

TEST(StarAltitude, RefractionAndApparentAltitude) {
  for (const RefractionCase& c : kRefraction) {
    SCOPED_TRACE(::testing::Message() << "h = " << c.trueAlt);
    Altitude alt = altitudeFromSine(std::sin(c.trueAlt * kDR));
    EXPECT_NEAR(alt.trueAlt, c.trueAlt, 1e-9);
    // dR/dh stays below 10 arcminutes per degree at these altitudes.
    EXPECT_NEAR(alt.refraction, c.refraction, 1e-7);
    EXPECT_NEAR(alt.apparentAlt, c.apparentAlt, 1e-9);
  }
}

TEST(StarAltitude, SineFromLatitudeDeclinationAndHourAngle) {
  // s = sin(phi) sin d + cos(phi) cos d cos H with phi = 30, d = 20, H = 40
  // degrees: python3 gives 0.89096... -> h = 62.98...
  double phi = 30 * kDR;
  double d = 20 * kDR;
  double H = 40 * kDR;
  Altitude alt = starAltitude(phi, std::sin(d), std::cos(d), std::cos(H));
  double s = std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(H);
  EXPECT_EQ(alt.sinAlt, s);
  EXPECT_NEAR(alt.trueAlt, std::asin(s) / kDR, 1e-9);
}

TEST(StarAltitude, ZenithAndNadirGiveNinetyDegrees) {
  // s = +-1 exactly passes the guard (1 - s^2 = 0).
  Altitude up = altitudeFromSine(1);
  EXPECT_EQ(up.trueAlt, 90);
  EXPECT_TRUE(std::isfinite(up.refraction));
  EXPECT_NEAR(up.apparentAlt, 90, 1e-7);
  Altitude down = altitudeFromSine(-1);
  EXPECT_EQ(down.trueAlt, -90);
  EXPECT_TRUE(std::isfinite(down.refraction));
  EXPECT_TRUE(std::isfinite(down.apparentAlt));
}

TEST(StarAltitude, RefractionIsZeroWhereTheFormulaHasNoValue) {
  // Search the sines next to sin(-5.11 deg) for one whose true altitude is
  // exactly -5.11, where 10.3/(h + 5.11) divides by zero.
  double up = std::sin(-5.11 * kDR);
  double down = up;
  std::optional<Altitude> hit;
  for (int step = 0; step < 4000 && !hit; ++step) {
    for (double probe : {up, down}) {
      Altitude alt = altitudeFromSine(probe);
      if (alt.trueAlt == -5.11) {
        hit = alt;
      }
    }
    up = std::nextafter(up, 2.0);
    down = std::nextafter(down, -2.0);
  }
  ASSERT_TRUE(hit.has_value()) << "no sine gives h = -5.11 exactly";
  EXPECT_EQ(hit->refraction, 0);
  EXPECT_EQ(hit->apparentAlt, -5.11);
}

void expectAltitudeStop(double latRad, double sinD, double cosD, double cosH) {
  EXPECT_FALSE(starAltitude(latRad, sinD, cosD, cosH).defined);
}

TEST(StarAltitude, SineBeyondOneByRoundingHasNoAltitude) {
  expectAltitudeStop(0, 0, 1, std::nextafter(1.0, 2.0));
  expectAltitudeStop(0, 0, 1, std::nextafter(-1.0, -2.0));
}

TEST(StarAltitude, BodyAtTheZenithOfARealSiteCanHaveNoAltitude) {
  // With the site's latitude equal to the declination and H = 0, s is
  // sin^2 + cos^2 of one angle, which rounds above 1 for some angles.
  std::optional<double> beyond;
  for (int k = 1; k < 100000 && !beyond; ++k) {
    double phi = k * 1e-5;
    double s = std::sin(phi) * std::sin(phi) + std::cos(phi) * std::cos(phi);
    if (1 - s * s < 0) {
      beyond = phi;
    }
  }
  ASSERT_TRUE(beyond.has_value());
  expectAltitudeStop(*beyond, std::sin(*beyond), std::cos(*beyond), 1);
}

TEST(StarAltitude, EvaluatingThePlaneAndTheSolversPassItOn) {
  // Elements with the axis at declination d0 on the meridian of a site at
  // latitude d0: the body stands at the zenith. Search d0 for a rounding
  // of s above 1.
  ElementSet e{};
  e.L0 = 0.27;
  e.x1 = 0.5;
  e.mu1 = 15;
  bool stopped = false;
  for (int k = 1; k < 20000 && !stopped; ++k) {
    e.d0 = k * 0.0041;
    ObserverSite site = siteFromGeodetic(e.d0, 0, 0);
    if (!evaluatePlane(e, site, 0).altitudeDefined) {
      stopped = true;
      // The first evaluation of the closest approach is at t = 0.
      ClosestApproach max = solveClosestApproach(e, site);
      EXPECT_EQ(max.status, SolveStatus::AltitudeUndefined);
      LocalCircumstances c = computeLocalCircumstances(e, site);
      EXPECT_EQ(c.outcome, LocalOutcome::AltitudeUndefined);
      EXPECT_EQ(c.altitudeStop, AltitudeStop::AtMaximum);
    }
  }
  EXPECT_TRUE(stopped) << "no declination reached s > 1";
}

struct BandCase {
  double trueAlt;     // degrees
  double millionths;  // f - 1, in millionths
};

// Expected values: c0 + c1 h + c2 h^2 of the band holding h (python3).
const BandCase kBands[] = {
    {-10, 3437}, {0, 242}, {1, 148}, {2, 95}, {4, 46}, {6, 26}, {8, 16}, {10, 11}, {15, 5}, {20, 3},
};

TEST(AltitudeScale, BandValues) {
  for (const BandCase& c : kBands) {
    SCOPED_TRACE(::testing::Message() << "h = " << c.trueAlt);
    EXPECT_NEAR((altitudeScale(c.trueAlt) - 1) * 1e6, c.millionths, 1e-6);
  }
}

// At 2, 6 and 10 the neighbouring polynomials give the same double, so which
// band an edge belongs to cannot be seen there; the interior values above
// tell the bands apart, and the edge at 20 is seen below.
TEST(AltitudeScale, BandsJoinWithoutAStep) {
  for (double edge : {2.0, 6.0, 10.0}) {
    SCOPED_TRACE(::testing::Message() << "edge " << edge);
    double below = altitudeScale(std::nextafter(edge, 0.0));
    double above = altitudeScale(std::nextafter(edge, 30.0));
    EXPECT_NEAR(below, altitudeScale(edge), 1e-13);
    EXPECT_NEAR(above, altitudeScale(edge), 1e-13);
  }
}

TEST(AltitudeScale, ExactlyOneAboveTwenty) {
  EXPECT_GT(altitudeScale(20), 1);
  EXPECT_EQ(altitudeScale(std::nextafter(20.0, 30.0)), 1);
  EXPECT_EQ(altitudeScale(45), 1);
  EXPECT_EQ(altitudeScale(90), 1);
}

TEST(AltitudeScale, AboveOneAtAndBelowTwenty) {
  for (double h = -90; h <= 20; h += 0.25) {
    EXPECT_GT(altitudeScale(h), 1) << "h = " << h;
  }
}

}  // namespace
}  // namespace ocultacoes
