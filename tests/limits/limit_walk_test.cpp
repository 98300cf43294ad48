// The rows of a limit line, one at a time, warm-started from the last point.

#include "limits/limit_walk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "elements/universal_time.hpp"
#include "limits/limit_solver.hpp"
#include "support/events.hpp"

namespace ocultacoes {
namespace {

using testing::bundledEvent;
using testing::wideShadowEvent;

// Drains a limit walk into a vector and checks its rows against direct solver calls, expected row
// counts, and an event whose northern limit has no points. The walk is taken by value and next()
// is called until it gives an empty optional. A walk that never ended would therefore hang here.
std::vector<LimitRow> rowsOf(LimitWalk walk) {
  std::vector<LimitRow> rows;
  while (std::optional<LimitRow> row = walk.next()) {
    rows.push_back(*row);
  }
  return rows;
}

TEST(LimitWalk, RowsAreTheSolverWarmStartedFromTheLastPoint) {
  ElementSet e = bundledEvent("ANT27FEB");
  std::vector<LimitRow> rows = rowsOf(LimitWalk(e, LimitSide::Northern, 70, -0.5, 5));
  ASSERT_EQ(rows.size(), 5U);
  double t = 0;
  double latitude = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    // Halves are exact in binary, so 70, 69.5 and on to 68 carry no rounding and can be compared
    // with EXPECT_EQ.
    double longitude = -0.5 * static_cast<double>(k) + 70;
    LimitSolution point = solveLimitPoint(e, longitude, LimitSide::Northern, t, latitude);
    ASSERT_EQ(point.status, SolveStatus::Solved);
    EXPECT_EQ(rows[k].outcome, LimitRowOutcome::Point);
    EXPECT_EQ(rows[k].longitude, longitude);
    EXPECT_EQ(rows[k].t, point.point.t);
    EXPECT_EQ(rows[k].latitude, point.point.latitude);
    EXPECT_EQ(rows[k].ut, limitUniversalTime(e, point.point.t));
    EXPECT_EQ(rows[k].passes, point.point.passes);
  }
}

TEST(LimitWalk, CountsAndEnds) {
  ElementSet e = bundledEvent("ELN26NOV");
  constexpr double kHuge = std::numeric_limits<double>::max();
  // Only the whole part of count gives rows: 2.7 gives two. In the last case the second longitude,
  // kHuge + kHuge, overflows to infinity, so that row is LongitudeUndefined and the other eight
  // never come.
  const struct {
    const char* name;
    double start, step, count;
    std::size_t rows;
    LimitRowOutcome last;
  } cases[] = {
      {"no row below one", -20, 1, 0.99, 0, LimitRowOutcome::Point},
      {"whole rows of a fraction", -20, -5, 2.7, 2, LimitRowOutcome::Point},
      {"a longitude beyond the range ends the walk", kHuge, kHuge, 10, 2,
       LimitRowOutcome::LongitudeUndefined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LimitRow> rows =
        rowsOf(LimitWalk(e, LimitSide::Northern, c.start, c.step, c.count));
    ASSERT_EQ(rows.size(), c.rows);
    // back() needs a row, so the empty case leaves its last unchecked.
    if (!rows.empty()) {
      EXPECT_EQ(rows.back().outcome, c.last);
    }
  }
}

// A row without a point does not end the walk. NaN is unequal to itself, hence isnan.
TEST(LimitWalk, UnreachableLimitGivesNoPointRows) {
  std::vector<LimitRow> rows = rowsOf(LimitWalk(wideShadowEvent(), LimitSide::Northern, 50, -2, 3));
  ASSERT_EQ(rows.size(), 3U);
  for (const LimitRow& row : rows) {
    EXPECT_EQ(row.outcome, LimitRowOutcome::NoPoint);
    EXPECT_TRUE(std::isnan(row.latitude));
  }
}

}  // namespace
}  // namespace ocultacoes
