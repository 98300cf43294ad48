// The minimum distance of the shadow axis from the Earth's centre and its
// class.

#include "limits/path_class.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ocultacoes {
namespace {

// Value-initialised, so the elements not set here, the quadratic terms among them, are zero.
ElementSet axis(double x0, double x1, double y0, double y1) {
  ElementSet e{};
  e.x0 = x0;
  e.x1 = x1;
  e.y0 = y0;
  e.y1 = y1;
  return e;
}

struct ClassCase {
  double x0, x1, y0, y1;
  // Signed: the first case gives (0.3 * 0.2 - 0.4 * 0.4)/0.5 = -0.2, an axis passing on the
  // negative side of the centre.
  double D;  // (x1 y0 - y1 x0)/sqrt(x1^2 + y1^2), python3
  PathClass path;
};

const ClassCase kClasses[] = {
    {0.4, 0.3, 0.2, 0.4, -0.20000000000000007, PathClass::BothLimits},
    {0.5, 0.55, -0.9, 0.05, -0.9415717588421928, PathClass::NorthernOnly},
    {-0.2, 0.6, 1.1, 0.1, 1.1179131136764298, PathClass::SouthernOnly},
    {0.2, 0.6, -1.3, 0.1, -1.3151918984428586, PathClass::NoOccultation},
    // Motion due east at unit rate: D = y0 exactly.
    {0.3, 1, 1.27, 0, 1.27, PathClass::SouthernOnly},
    {0.3, 1, -1.27, 0, -1.27, PathClass::NorthernOnly},
    {0.3, 1, std::nextafter(1.27, 2.0), 0, std::nextafter(1.27, 2.0), PathClass::NoOccultation},
    {0.3, 1, std::nextafter(-1.27, -2.0), 0, std::nextafter(-1.27, -2.0), PathClass::NoOccultation},
    {0.3, 1, 0.725, 0, 0.725, PathClass::SouthernOnly},
    {0.3, 1, -0.725, 0, -0.725, PathClass::NorthernOnly},
    {0.3, 1, std::nextafter(0.725, 0.0), 0, std::nextafter(0.725, 0.0), PathClass::BothLimits},
    {0.3, 1, std::nextafter(-0.725, 0.0), 0, std::nextafter(-0.725, 0.0), PathClass::BothLimits},
    {0.3, 1, 0, 0, 0, PathClass::BothLimits},
};

TEST(ClassifyPath, DistanceAndClass) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(::testing::Message()
                 << "x0 " << c.x0 << " x1 " << c.x1 << " y0 " << c.y0 << " y1 " << c.y1);
    ElementSet e = axis(c.x0, c.x1, c.y0, c.y1);
    PathClassification result = classifyPath(e);
    EXPECT_NEAR(result.D, c.D, 1e-15);
    EXPECT_EQ(result.path, c.path);
    // The quadratic terms do not enter.
    e.x2 = 0.7;
    // Changing both terms on the same elements must leave D identical to the last bit, hence the
    // exact comparison.
    e.y2 = -3;
    PathClassification curved = classifyPath(e);
    EXPECT_EQ(curved.D, result.D);
    EXPECT_EQ(curved.path, result.path);
  }
}

// With x1 = y1 = 0 the quotient for D would be 0/0. The expected value is instead the distance of
// the fixed point from the centre, sqrt(0.3^2 + 0.4^2) = 0.5, which lies below 0.725 and so has
// both limits.
TEST(ClassifyPath, AxisAtRestIsFinite) {
  PathClassification result = classifyPath(axis(0.3, 0, 0.4, 0));
  EXPECT_TRUE(std::isfinite(result.D));
  EXPECT_NEAR(result.D, 0.5, 1e-15);
  EXPECT_EQ(result.path, PathClass::BothLimits);
}

}  // namespace
}  // namespace ocultacoes
