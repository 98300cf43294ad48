/*
 * Checks the angle constants against known values, then the two ways of folding degrees into one
 * turn, and last the signed difference between two directions. The folded values are compared
 * exactly, with the inputs chosen at whole turns, half turns and next to zero, where a result
 * could slip out of its range.
 */
#include "sky/angles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ocultacoes::sky {
namespace {

TEST(Angles, ConstantsAgreeWithTheirDefinitions) {
  EXPECT_DOUBLE_EQ(std::atan(1.0) * 4, kPi);
  EXPECT_DOUBLE_EQ(kDegToRad * 57.29577951308232, 1.0);
  EXPECT_DOUBLE_EQ(kRadToDeg, 57.29577951308232);
  EXPECT_DOUBLE_EQ(kArcsecondsPerRadian, 206264.80624709636);
  EXPECT_NEAR(kObliquityJ2000Deg, 84381.448 / 3600, 2e-8);  // to 0.04 mas
}

TEST(Angles, ReductionsKeepTheirRangesAtTheEdges) {
  struct Case {
    // positive lies in [0, 360) and signed_ in (-180, 180], so -180 folds to +180 in both.
    double in, positive, signed_;
  } cases[] = {
      {0, 0, 0},
      {360, 0, 0},
      {-360, 0, 0},
      {180, 180, 180},
      {-180, 180, 180},
      {540, 180, 180},
      {-540, 180, 180},
      {190, 190, -170},
      {-10, 350, -10},
      {725, 5, 5},
      {-725, 355, -5},
      {359.5, 359.5, -0.5},
      {-1e-300, 0, -1e-300},
      {1e-300, 1e-300, 1e-300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalisePositive(c.in), c.positive) << c.in;
    EXPECT_EQ(normaliseSigned(c.in), c.signed_) << c.in;
  }
  // Just below zero the sum with 360 rounds to 360 itself: given as 0.
  double below = -std::numeric_limits<double>::denorm_min();
  EXPECT_GE(normalisePositive(below), 0);
  EXPECT_LT(normalisePositive(below), 360);
  EXPECT_TRUE(std::isnan(normalisePositive(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(normaliseSigned(std::nan(""))));
}

TEST(Angles, DifferenceIsTheShortWayRound) {
  EXPECT_EQ(angleDifference(350, 10), 20);
  EXPECT_EQ(angleDifference(10, 350), -20);
  // Opposite directions give +180 whichever comes first.
  EXPECT_EQ(angleDifference(90, 270), 180);
  EXPECT_EQ(angleDifference(270, 90), 180);
  EXPECT_EQ(angleDifference(-179, 179), -2);
}

}  // namespace
}  // namespace ocultacoes::sky
