// The sky of the map: the Sun's sub-point at an equinox, and the Moon's
// horizon against the star's altitude along the lines of every bundled
// event (at an occultation the Moon stands where the star does).

#include "mapa/sky_shading.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "mapa/path_lines.hpp"
#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

constexpr double kDegree = 3.141592653589793 / 180;

double angularDistance(double lat1, double lon1, double lat2, double lon2) {
  double c =
      std::sin(lat1 * kDegree) * std::sin(lat2 * kDegree) +
      std::cos(lat1 * kDegree) * std::cos(lat2 * kDegree) * std::cos((lon1 - lon2) * kDegree);
  return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) / kDegree;
}

TEST(SkyShading, SunAtTheMarchEquinox) {
  // 2027-03-20 12:00 UT: the equinox is at 20:25 UT, 8.4 hours later, the
  // Sun's declination rising 0.0163 degree an hour; the equation of time is
  // -7.4 minutes (the Sun crosses Greenwich at 12:07.4).
  mapa::SkyCap cap = mapa::sunCap(companion::julianDay({2027, 3, 20}, 12), -6);
  EXPECT_NEAR(cap.latitude, -8.4 * 0.0163, 0.01);
  EXPECT_NEAR(cap.longitude, 7.4 / 4, 0.2);
  EXPECT_DOUBLE_EQ(cap.radiusDeg, 96);
  // The cap's edge is `radius` from its centre all round.
  for (const auto& [lon, lat] : mapa::capEdge(cap, 10)) {
    EXPECT_NEAR(angularDistance(lat, lon, cap.latitude, cap.longitude), 96, 1e-9);
  }
}

TEST(SkyShading, MoonIsUpWhereTheStarIsUp) {
  for (const std::string& name : referencedEvents()) {
    SCOPED_TRACE(name);
    companion::EventInput event =
        companion::readEventInput(sourcePath("examples/" + name + ".DAT"), "");
    mapa::PathOptions options;
    options.stepDeg = 2;
    options.includeBelow = true;
    options.minAltitudeDeg = 0;
    int up = 0, down = 0;
    for (const mapa::PathSegment& s : mapa::computePathLines(event.elements, options)) {
      for (const mapa::PathVertex& v : s.vertices) {
        mapa::SkyCap moon = mapa::moonCap(event.elements, v.t);
        double d = angularDistance(v.latitude, v.longitudeEast, moon.latitude, moon.longitude);
        if (v.apparentAlt > 1) {
          EXPECT_LT(d, moon.radiusDeg) << v.longitudeEast << " " << v.latitude;
          ++up;
        } else if (v.apparentAlt < -1) {
          EXPECT_GT(d, moon.radiusDeg) << v.longitudeEast << " " << v.latitude;
          ++down;
        }
      }
    }
    EXPECT_GT(up, 0);
  }
}

}  // namespace
}  // namespace ocultacoes::testing
