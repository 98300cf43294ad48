#include "sky/interval_minimum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ocultacoes::sky {
namespace {

TEST(IntervalMinimum, GoldenRatioIsTheRootOfItsEquation) {
  // r^2 + r = 1.
  EXPECT_EQ(kGoldenRatio, (std::sqrt(5.0) - 1) / 2);
  EXPECT_NEAR(kGoldenRatio * kGoldenRatio + kGoldenRatio, 1, 1e-16);
}

TEST(IntervalMinimum, GoldenSectionNarrowsByTheRatioWithOneValueAStep) {
  int calls = 0;
  auto f = [&](double x) {
    ++calls;
    return std::fabs(x - 0.3);  // least at 0.3, sharp enough to find to 1e-9
  };
  GoldenBracket b = goldenSection(f, -2, 3, 1e-9);
  EXPECT_LE(b.lo, 0.3 + 1e-15);
  EXPECT_GE(b.hi, 0.3 - 1e-15);
  EXPECT_LE(b.hi - b.lo, 1e-9);
  // ln(1e-9 / 5) / ln(ratio) = 46.2: 47 steps after the first two values.
  EXPECT_EQ(calls, 2 + 47);
  EXPECT_NEAR(b.best().first, 0.3, 1e-9);
  // A cap on the steps stops it sooner.
  calls = 0;
  b = goldenSection(f, -2, 3, 1e-9, 10);
  EXPECT_EQ(calls, 12);
  EXPECT_NEAR(b.hi - b.lo, 5 * std::pow(kGoldenRatio, 10), 1e-12);
}

TEST(IntervalMinimum, ParabolasFindTheNearestPointOfALine) {
  // The distance from (0.37, 0.5) to the point (x, 0) of the x axis: its
  // square is a parabola, found on the first pass, confirmed on the next.
  int calls = 0;
  auto distance = [&](double x) {
    ++calls;
    return std::hypot(x - 0.37, 0.5);
  };
  auto found = parabolicMinimum(distance, 0, 0.5, 1, distance(0.5), 1e-10, 12);
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->first, 0.37, 1e-12);
  EXPECT_NEAR(found->second, 0.5, 1e-12);
  EXPECT_LE(calls, 1 + 2 + 3);
}

TEST(IntervalMinimum, ParabolasFailAndTheGoldenSectionTakesOver) {
  // Flat far from the minimum at 0.8, so the first parabola opens downward.
  auto distance = [](double x) { return x > 0.75 ? std::fabs(x - 0.8) : 10.0; };
  EXPECT_FALSE(parabolicMinimum(distance, 0, 0.5, 1, 10, 1e-10, 12));
  auto [x, d] = leastDistanceOnInterval(distance, 0, 0.5, 1, 10, {1e-10, 12, 1e-9, 60});
  EXPECT_NEAR(x, 0.8, 1e-9);
  EXPECT_NEAR(d, 0, 1e-9);
  // No value at the vertex: the parabolas fail too.
  auto hole = [](double x) {
    return std::fabs(x - 0.4) < 0.05 ? std::numeric_limits<double>::infinity() : std::fabs(x - 0.4);
  };
  EXPECT_FALSE(parabolicMinimum(hole, 0, 0.3, 1, 0.1, 1e-10, 12));
}

}  // namespace
}  // namespace ocultacoes::sky
