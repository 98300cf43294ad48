#include "sky/visibility.hpp"

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ocultacoes::sky {
namespace {

/// The ephemeris library's visual limit for a 200 mm telescope (x100,
/// transmission 0.8, one eye of 36 years, Snellen ratio 1), the Moon's
/// light left out, for Spica from Sao Paulo; with `vision` 0 the library's
/// own choice of day or night vision, else the flag that forces one.
struct LibraryLimit {
  double limit, starAltitude, sunAltitude;
};

LibraryLimit libraryLimit(double jdUt, int vision) {
  swe_set_ephe_path(const_cast<char*>(OCULTACOES_EPHE_DIR));
  double geopos[3] = {-46.63, -23.55, 760};
  double atmosphere[4] = {1013.25, 15, 40, 0};
  double observer[6] = {36, 1, 0, 100, 200, 0.8};
  char star[64];
  std::strcpy(star, "Spica");
  double ret[10] = {};
  char error[256] = {};
  int flags = SE_HELFLAG_OPTICAL_PARAMS | SE_HELFLAG_VISLIM_NOMOON | SEFLG_SWIEPH | vision;
  int status = swe_vis_limit_mag(jdUt, geopos, atmosphere, observer, star, flags, ret, error);
  EXPECT_GE(status, 0) << error;
  return {ret[0], ret[1], ret[3]};
}

TEST(Visibility, SkyPartFollowsTheLibrarysLimitAndIsSmoothWhereItJumps) {
  Telescope scope = telescopeOf(200);
  ASSERT_DOUBLE_EQ(scope.magnification, 100);
  ASSERT_DOUBLE_EQ(scope.transmission, 0.8);
  double start = swe_julday(2027, 5, 1, 21.0, SE_GREG_CAL);
  struct Sample {
    double sun, ours, library, best;
  };
  std::vector<Sample> samples;
  for (int i = 0;; ++i) {
    double jd = start + i * 3.0 / 1440;
    LibraryLimit own = libraryLimit(jd, 0);
    if (own.sunAltitude < -30) break;
    if (own.sunAltitude > -5) continue;
    double day = libraryLimit(jd, SE_HELFLAG_VISLIM_PHOTOPIC).limit;
    double night = libraryLimit(jd, SE_HELFLAG_VISLIM_SCOTOPIC).limit;
    samples.push_back({own.sunAltitude, skyLimit(own.sunAltitude, own.starAltitude, scope),
                       own.limit, std::max(day, night)});
  }
  ASSERT_GT(samples.size(), 30u);
  double largestJump = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    // Within half a magnitude of the library's better vision everywhere,
    // and of its own choice wherever that is the better one.
    EXPECT_NEAR(s.ours, s.best, 0.5) << "Sun " << s.sun;
    if (s.library >= s.best - 0.05) {
      EXPECT_NEAR(s.ours, s.library, 0.5) << "Sun " << s.sun;
    }
    if (i > 0) {
      const Sample& p = samples[i - 1];
      // Ours darkens steadily: no drop, and no step of more than 0.6 mag
      // in the 0.7 degree the Sun moves between samples; where the library
      // drops by a magnitude ours moves by less than 0.3.
      EXPECT_GE(s.ours, p.ours - 1e-9) << "Sun " << s.sun;
      EXPECT_LT(s.ours - p.ours, 0.6) << "Sun " << s.sun;
      if (p.library - s.library > largestJump) {
        largestJump = p.library - s.library;
        EXPECT_LT(s.ours - p.ours, 0.3) << "Sun " << s.sun;
      }
    }
  }
  // The library's own step between day and night vision is there.
  EXPECT_GT(largestJump, 1.0);
}

TEST(Visibility, TerminatorDistanceIsTheDistanceToTheNearestSunlitPoint) {
  // Radius 1000": the contact opposite the bright limb's middle (PA 180
  // from it), or 45 degrees from the cusp line on the dark side.
  struct Case {
    double fromBrightLimb, fraction, distance;
  } cases[] = {
      {180, 0.5, 1000},                    // to the straight terminator's middle
      {135, 0.5, 1000 * std::sqrt(0.5)},   // to the cusp line
      {180, 0.0, 1000 * std::sqrt(2.0)},   // new Moon: to a cusp
      {180, 0.25, 1000 * std::sqrt(2.0)},  // crescent: still to a cusp
      {180, 0.75, 500},                    // gibbous: the terminator's vertex at half the radius
      {180, 1.0, 0},                       // full: the terminator is the dark limb
      {90, 0.3, 0},                        // the cusp itself
      {30, 0.1, 0},                        // the bright limb
  };
  for (const Case& c : cases) {
    for (double chi : {0.0, 250.0}) {
      EXPECT_NEAR(terminatorDistance(chi + c.fromBrightLimb, chi, c.fraction, 1000), c.distance,
                  0.05)
          << c.fromBrightLimb << " " << c.fraction;
      // The two sides of the bright limb's axis are alike.
      EXPECT_NEAR(terminatorDistance(chi - c.fromBrightLimb, chi, c.fraction, 1000), c.distance,
                  0.05);
    }
  }
}

TEST(Visibility, SunlitSurfaceAndSkyMatchPublishedBrightnesses) {
  // The full Moon's disc, about 3.3-3.9 V mag/arcsec^2, from a semidiameter
  // of 932".
  double full = sunlitSurfaceBrightness(1.0, 932);
  EXPECT_GT(full, 3.2);
  EXPECT_LT(full, 3.9);
  // A dark sky at the zenith 21-22 mag/arcsec^2: 54-135 nL (Garstang's
  // conversion).
  double night = skyBrightness(-60, 90);
  EXPECT_GT(night, 54);
  EXPECT_LT(night, 135);
  // The moonlit sky next to a full Moon high up (Krisciunas & Schaefer's
  // figures: some thousands of nL, 16-17 mag/arcsec^2) and none below the
  // horizon.
  double moonlit = moonlitSky(1.0, 60, 60);
  EXPECT_GT(moonlit, 2000);
  EXPECT_LT(moonlit, 30000);
  EXPECT_EQ(moonlitSky(1.0, -1, 10), 0);
  EXPECT_NEAR(moonSemidiameter(384400), 932.6, 0.5);
  EXPECT_DOUBLE_EQ(apertureLimit(200), 2 + 5 * std::log10(200.0));
}

/// A contact at the given Sun altitude and Moon, the star and the Moon 40
/// degrees up, at a dark-limb point `distance` arcseconds from the
/// terminator (found along the limb), or at the bright limb.
ContactSky contactAt(double sun, double fraction, bool bright, double distance = 60) {
  ContactSky c{sun, 40, 40, fraction, 932, 0, 0, bright ? Limb::Bright : Limb::Dark, std::nullopt};
  if (!bright) {
    double lo = 90;
    double hi = 180;
    for (int i = 0; i < 60; ++i) {
      double mid = (lo + hi) / 2;
      (terminatorDistance(mid, 0, fraction, 932) < distance ? lo : hi) = mid;
    }
    c.positionAngleDeg = lo;
  }
  return c;
}

TEST(Visibility, LimitGrowsWithTheApertureAndNeverPassesTheRuleOfThumb) {
  for (double sun : {20.0, 0.0, -6.0, -12.0, -40.0}) {
    for (double fraction : {0.05, 0.3, 0.6, 0.95}) {
      for (bool bright : {false, true}) {
        ContactSky c = contactAt(sun, fraction, bright);
        double previous = -100;
        for (double aperture : {50.0, 100.0, 200.0, 400.0}) {
          double limit = estimateContact(c, 0, telescopeOf(aperture)).limitingMagnitude;
          EXPECT_GT(limit, previous) << sun << " " << fraction << " " << aperture;
          EXPECT_LE(limit, apertureLimit(aperture));
          previous = limit;
        }
      }
    }
  }
}

TEST(Visibility, TheSunlitLimbAndItsGlareCostWhatObserversFind) {
  Telescope scope = telescopeOf(200);
  for (double sun : {10.0, -3.0, -10.0, -25.0}) {
    for (double fraction : {0.05, 0.2, 0.5, 0.75, 0.98}) {
      double bright = estimateContact(contactAt(sun, fraction, true), 0, scope).limitingMagnitude;
      double dark = estimateContact(contactAt(sun, fraction, false), 0, scope).limitingMagnitude;
      EXPECT_LT(bright, dark) << sun << " " << fraction;
      // More than 70 % sunlit: only stars of V 5 and brighter at the
      // sunlit limb, whatever their colour.
      for (double colour : {-0.2, 0.0, 0.65, 1.6}) {
        ContactSky c = contactAt(sun, fraction, true);
        c.colourBV = colour;
        if (fraction > 0.7) {
          EXPECT_LT(estimateContact(c, 0, scope).limitingMagnitude, 5.0);
        }
      }
    }
  }
  // The glare falls off with the distance from the terminator and grows
  // with the sunlit fraction.
  double near = estimateContact(contactAt(-25, 0.3, false, 5), 0, scope).limitingMagnitude;
  double far = estimateContact(contactAt(-25, 0.3, false, 200), 0, scope).limitingMagnitude;
  double gibbous = estimateContact(contactAt(-25, 0.8, false, 200), 0, scope).limitingMagnitude;
  EXPECT_LT(near + 1, far);
  EXPECT_LT(gibbous + 0.5, far);
  // A night crescent, a minute of arc from its terminator: 10.5 or fainter.
  for (double fraction : {0.02, 0.1, 0.19}) {
    for (double distance : {61.0, 120.0, 400.0}) {
      ContactSky c = contactAt(-19, fraction, false, distance);
      c.starAltitudeDeg = c.moonAltitudeDeg = 15;
      EXPECT_GE(estimateContact(c, 0, scope).limitingMagnitude, 10.5)
          << fraction << " " << distance;
    }
  }
  // In daylight, 200 mm shows a first-magnitude star at the dark limb but
  // no star fainter than V 3.
  EXPECT_GT(estimateContact(contactAt(30, 0.4, false), 1.5, scope).margin, 0);
  EXPECT_LT(estimateContact(contactAt(0.1, 0.1, false, 900), 0, scope).limitingMagnitude, 3.0);
}

TEST(Visibility, AtTheSunlitLimbAStarOfTheMoonsColourIsHardest) {
  Telescope scope = telescopeOf(200);
  auto limitFor = [&](std::optional<double> colour) {
    ContactSky c = contactAt(-20, 0.5, true);
    c.colourBV = colour;
    return estimateContact(c, 0, scope).limitingMagnitude;
  };
  double white = limitFor(0.0);
  double yellow = limitFor(0.9);
  double red = limitFor(1.6);
  EXPECT_LT(yellow, red);
  EXPECT_LT(red, white);
  EXPECT_DOUBLE_EQ(limitFor(std::nullopt), limitFor(0.92));
  // The colour does not matter at the dark limb.
  ContactSky dark = contactAt(-20, 0.5, false);
  double plain = estimateContact(dark, 0, scope).limitingMagnitude;
  dark.colourBV = 0.9;
  EXPECT_DOUBLE_EQ(estimateContact(dark, 0, scope).limitingMagnitude, plain);
}

TEST(Visibility, CodeCountsHalfMagnitudesOfMargin) {
  struct Case {
    double margin;
    int code;
  } cases[] = {{-3, 0},  {-0.01, 0}, {0, 1}, {0.49, 1}, {0.5, 2},
               {2.2, 5}, {3.99, 8},  {4, 9}, {9, 9}};
  for (const Case& c : cases) EXPECT_EQ(visibilityCode(c.margin), c.code) << c.margin;
  ContactVisibility v = estimateContact(contactAt(-30, 0.1, false), 7.0, telescopeOf(200));
  EXPECT_DOUBLE_EQ(v.margin, v.limitingMagnitude - 7.0);
  EXPECT_EQ(v.code, visibilityCode(v.margin));
  EXPECT_NEAR(v.terminatorDistanceArcsec, 60, 0.1);
}

}  // namespace
}  // namespace ocultacoes::sky
