// One point of a limit line, and the fold of its latitude.

#include "limits/limit_solver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "geometry/plane_state.hpp"
#include "support/events.hpp"

namespace ocultacoes {
namespace {

/// The point of the northern (+1) or southern (-1) limit, when solved.
std::optional<LimitPoint> solveAt(const ElementSet& e, double longitude, int selector, double& t,
                                  double& latitude) {
  LimitSolution solution = solveLimitPoint(
      e, longitude, selector > 0 ? LimitSide::Northern : LimitSide::Southern, t, latitude);
  if (solution.status != SolveStatus::Solved) {
    return std::nullopt;
  }
  return solution.point;
}

using testing::bundledEvent;
using testing::wideShadowEvent;

TEST(FoldLatitude, IntoMinusNinetyToNinety) {
  struct {
    double in, out;
  } const cases[] = {
      {100, 80}, {200, -20}, {300, -60}, {-30, -30}, {-100, -80}, {-200, 20},
      {450, 90}, {725, 5},   {90, 90},   {270, -90}, {0, 0},      {-90, -90},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(foldLatitude(c.in), c.out, 1e-12) << c.in;
  }
}

TEST(FoldLatitude, TinyNegativeNeverGivesThreeSixty) {
  // -1e-15 - 360 floor(-1e-15/360) rounds to exactly 360, which folds to 0.
  double folded = foldLatitude(-1e-15);
  EXPECT_EQ(folded, 0);
  EXPECT_GE(folded, -90);
  EXPECT_LE(folded, 90);
}

TEST(SolveLimitPoint, SelectorChoosesTheSideOfThePath) {
  // ELN26JAN has both limits on the Earth; at longitude 50 W they pass near
  // 15 N and 17 S.
  ElementSet e = bundledEvent("ELN26JAN");
  double northLat = 0;
  double southLat = 0;
  for (int selector : {1, -1}) {
    SCOPED_TRACE(::testing::Message() << "selector " << selector);
    double t = 0;
    double latitude = 0;
    std::optional<LimitPoint> point = solveAt(e, 50, selector, t, latitude);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->t, t);
    EXPECT_EQ(point->latitude, latitude);
    EXPECT_GE(point->passes, 2);
    // A sea-level site there sees the axis pass at exactly one shadow
    // radius on the chosen side, at the closest approach.
    PlaneState p = evaluatePlane(e, siteFromGeodetic(latitude, 50, 0), t);
    EXPECT_NEAR(p.m, selector, 1e-8);
    EXPECT_LT(std::fabs((p.a * p.u + p.b * p.v) / p.nSquared), 1e-8);
    (selector > 0 ? northLat : southLat) = latitude;
  }
  EXPECT_GT(northLat, southLat + 20);
}

TEST(SolveLimitPoint, StartingOnTheSolutionStopsInTheFirstPass) {
  ElementSet e = bundledEvent("ANT27FEB");
  double t = 0;
  double latitude = 0;
  ASSERT_TRUE(solveAt(e, 45, 1, t, latitude).has_value());
  double t0 = t;
  double latitude0 = latitude;
  std::optional<LimitPoint> again = solveAt(e, 45, 1, t, latitude);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->passes, 1);
  EXPECT_EQ(t, t0);
  EXPECT_EQ(latitude, latitude0);
}

TEST(SolveLimitPoint, UnreachableLimitLeavesTheStartUnchanged) {
  // A wide shadow (L0 = 0.9) whose centre line runs 0.5 radii north of the
  // Earth's centre: the northern limit would lie 1.4 radii north of it.
  ElementSet e = wideShadowEvent();
  double t = 0.25;
  double latitude = 12;
  EXPECT_FALSE(solveAt(e, 50, 1, t, latitude).has_value());
  EXPECT_EQ(t, 0.25);
  EXPECT_EQ(latitude, 12);
}

TEST(SolveLinePoint, CentreLineAndHeightsReachTheirM) {
  // The centre line (m = 0) and both limits at sea level and at 1,000 m: a
  // site at the point found sees exactly that m at its closest approach.
  ElementSet e = bundledEvent("ELN26JAN");
  for (double target : {-1.0, 0.0, 1.0}) {
    for (double height : {0.0, 1000.0}) {
      SCOPED_TRACE(::testing::Message() << "m " << target << " height " << height);
      double t = 0;
      double latitude = 0;
      LimitSolution solution = solveLinePoint(e, 50, target, height, t, latitude);
      ASSERT_EQ(solution.status, SolveStatus::Solved);
      PlaneState p = evaluatePlane(e, siteFromGeodetic(latitude, 50, height), t);
      EXPECT_NEAR(p.m, target, 1e-8);
    }
  }
  // The limit moves with height: the same longitude, another latitude.
  double t0 = 0;
  double sea = 0;
  double t1 = 0;
  double high = 0;
  solveLinePoint(e, 50, 1, 0, t0, sea);
  solveLinePoint(e, 50, 1, 1000, t1, high);
  EXPECT_GT(std::fabs(high - sea), 1e-4);
}

}  // namespace
}  // namespace ocultacoes
