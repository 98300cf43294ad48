#include "sky/moon_orientation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "sky/angles.hpp"

namespace ocultacoes::sky {
namespace {

// J. Meeus, Astronomical Algorithms, 2nd ed., example 53.a: 1992 April 12,
// 0h TD, the Moon at apparent lambda = 133.167265, beta = -3.229126,
// nutation in longitude 0.004610, true obliquity 23.440636; the book gives
// l = -1.23, b = +4.20, P = 15.08 (geocentric).
TEST(MoonOrientation, TheTextbookExample) {
  double lambda = 133.167265 * kDegToRad;
  double beta = -3.229126 * kDegToRad;
  double eps = 23.440636 * kDegToRad;
  Vec3 ecliptic{std::cos(beta) * std::cos(lambda), std::cos(beta) * std::sin(lambda),
                std::sin(beta)};
  Vec3 equatorial{ecliptic.x, ecliptic.y * std::cos(eps) - ecliptic.z * std::sin(eps),
                  ecliptic.y * std::sin(eps) + ecliptic.z * std::cos(eps)};
  MoonOrientation o = moonOrientation(368409.7 * equatorial, 2448724.5, 23.440636, 0.004610);
  EXPECT_NEAR(o.librationLongitudeDeg, -1.23, 0.006);
  EXPECT_NEAR(o.librationLatitudeDeg, 4.20, 0.006);
  EXPECT_NEAR(o.axisPositionAngleDeg, 15.08, 0.006);
}

}  // namespace
}  // namespace ocultacoes::sky
