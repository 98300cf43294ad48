// The limit-line table: its dialogue, its rows and their sign texts.

#include "dialogue/limit_screen.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/memory_console.hpp"
#include "dialogue/texts.hpp"
#include "limits/limit_solver.hpp"
#include "support/events.hpp"

namespace ocultacoes {
namespace {

using testing::bundledEvent;
using testing::wideShadowEvent;

// Runs the dialogue of the limit table on a memory console and compares the resulting screen as
// text, down to the blanks. tableOf types the three answers and cuts the rows out from below the
// header, while screenWithoutRows builds the whole expected screen for tables that have none. The
// two headers differ only in the latitude column and have the same width, 61 characters. Most
// tests look at rows alone, choosing events and longitudes that bring out a sign, a step or a
// longitude without a limit point.
const std::string kNorthHeader = "     Long         TUC     Lat Lim Norte   AP     AV      Alt ";
const std::string kSouthHeader = "     Long         TUC      Lat Lim Sul    AP     AV      Alt ";

LimitSide sideOf(int selector) {
  return selector > 0 ? LimitSide::Northern : LimitSide::Southern;
}

/// The table for the answers (start longitude, count, step), split into the
/// lines after the header and its blank line.
struct Table {
  std::string screen;
  std::vector<std::string> rows;
};

// Answers are passed as text, so forms such as "0 -30 0" go through the same parsing as typed
// ones.
Table tableOf(const ElementSet& e, int selector, const std::string& start, const std::string& count,
              const std::string& step) {
  MemoryConsole console(start + "\n" + count + "\n" + step + "\n");
  runLimitTable(console, e, sideOf(selector));
  Table table{console.output(), {}};
  // Only 1 selects the northern header, while sideOf takes any positive number as north, so
  // callers must pass 1 or -1.
  const std::string& header = selector == 1 ? kNorthHeader : kSouthHeader;
  std::size_t at = table.screen.find(header + "\n\n");
  // EXPECT is needed because ASSERT returns without a value and cannot be used in a function that
  // returns a Table. The rows stay empty if the header is missing.
  EXPECT_NE(at, std::string::npos) << table.screen;
  if (at != std::string::npos) {
    std::istringstream rest(table.screen.substr(at + header.size() + 2));
    for (std::string line; std::getline(rest, line);) {
      table.rows.push_back(line);
    }
  }
  return table;
}

std::string screenWithoutRows(const ElementSet& e, const std::string& header,
                              const std::string& start, const std::string& count,
                              const std::string& step) {
  // The answers are echoed just as typed, so 0.5 stays 0.5 on the screen although it yields no
  // row. The form feed separates the questions from the table.
  return "\n     Longitude inicial (g,m,s)? " + start + "\n     Numero de pontos? " + count +
         "\n     Incremento (g,m,s)? " + step + "\n\f" + std::string(texts::kTitleLine) + "\n" +
         std::string(texts::kCreditLine) + "\n     " + e.title + "\n\n" + header + "\n\n";
}

TEST(LimitScreen, FewerThanOnePointShowsOnlyTheHeader) {
  ElementSet e = bundledEvent("ELN26NOV");
  for (const char* count : {"0", "0.5", "-3"}) {
    SCOPED_TRACE(count);
    MemoryConsole north("-20\n" + std::string(count) + "\n1\n");
    runLimitTable(north, e, LimitSide::Northern);
    EXPECT_EQ(north.output(), screenWithoutRows(e, kNorthHeader, "-20", count, "1"));
    MemoryConsole south("-20\n" + std::string(count) + "\n1\n");
    runLimitTable(south, e, LimitSide::Southern);
    EXPECT_EQ(south.output(), screenWithoutRows(e, kSouthHeader, "-20", count, "1"));
  }
}

TEST(LimitScreen, FractionalCountMakesWholeRows) {
  // The fraction of the count is dropped, not rounded: 2.7 gives two rows, just as 0.5 gives none.
  Table table = tableOf(bundledEvent("ELN26NOV"), 1, "-20", "2.7", "-5");
  EXPECT_EQ(table.rows.size(), 2u) << table.screen;
}

TEST(LimitScreen, NegativeStepWalksTheLongitudesDown) {
  Table table = tableOf(bundledEvent("ELN26NOV"), 1, "-20", "3", "-5");
  ASSERT_EQ(table.rows.size(), 3u) << table.screen;
  EXPECT_EQ(table.rows[0].substr(0, 16), "-  20: 0: 0     ");
  EXPECT_EQ(table.rows[1].substr(0, 16), "-  25: 0: 0     ");
  EXPECT_EQ(table.rows[2].substr(0, 16), "-  30: 0: 0     ");
  for (const std::string& row : table.rows) {
    // The width of the header, so that the columns stay aligned below it.
    EXPECT_EQ(row.size(), 61u) << row;
  }
}

TEST(LimitScreen, ZeroStepRepeatsTheFirstRow) {
  Table table = tableOf(bundledEvent("ANT27FEB"), 1, "45", "3", "0");
  ASSERT_EQ(table.rows.size(), 3u) << table.screen;
  EXPECT_EQ(table.rows[1], table.rows[0]);
  EXPECT_EQ(table.rows[2], table.rows[0]);
}

TEST(LimitScreen, LongitudeSignTextBelowZeroOnly) {
  // 0, -30, 0 is -0.5 degrees; the step 0, 30, 0 brings the next row to 0.
  Table table = tableOf(bundledEvent("ALC27AUG"), -1, "0 -30 0", "2", "0 30 0");
  ASSERT_EQ(table.rows.size(), 2u) << table.screen;
  // At -0.5 degrees the whole degrees are 0 and cannot carry a minus sign, so the sign has to be
  // written as a text of its own.
  EXPECT_EQ(table.rows[0].substr(0, 16), "-   0:30: 0     ");
  EXPECT_EQ(table.rows[1].substr(0, 16), "    0: 0: 0     ");
}

TEST(LimitScreen, SouthernLatitudeShowsItsSignText) {
  // Find, by bisection on the longitude, where the northern limit of
  // ANT27FEB lies a hair south of -12.5 (it runs from -13.4 at 55 W to -10.2
  // at 60 W), so that its row shows 12 degrees 30 minutes 0 seconds.
  ElementSet e = bundledEvent("ANT27FEB");
  // This is 12 degrees 30 minutes and 0.00036 seconds south. A value a hair on the other side
  // could show as 29 minutes 59 seconds if the digits were cut off.
  double target = -12.5000001;
  double west = 55;
  double east = 60;
  double t = 0;
  double latitude = 0;
  // Sixty halvings bring 5 degrees below the spacing of doubles near 55, so the two ends finish as
  // close as they can get. The west end always keeps a latitude south of the target, which is why
  // it is the one typed in.
  for (int k = 0; k < 60; ++k) {
    double mid = (west + east) / 2;
    ASSERT_EQ(solveLimitPoint(e, mid, LimitSide::Northern, t, latitude).status,
              SolveStatus::Solved);
    (latitude < target ? west : east) = mid;
  }
  char typed[64];
  // Seventeen significant digits bring back the same double when the text is read; fewer could
  // move the point across the target.
  std::snprintf(typed, sizeof typed, "%.17g", west);
  Table table = tableOf(e, 1, typed, "1", "0");
  ASSERT_EQ(table.rows.size(), 1u) << table.screen;
  // Characters 24 to 38 of the row hold the latitude column.
  EXPECT_EQ(table.rows[0].substr(24, 15), "  -  12:30: 0  ") << table.rows[0];
}

TEST(LimitScreen, UnreachableLimitMarksEveryRowAndEnds) {
  // A wide shadow (L0 = 0.9) whose centre line runs 0.5 radii north of the
  // Earth's centre: no latitude gives m = +1.
  ElementSet e = wideShadowEvent();
  // A longitude without a solution still takes its row and the step goes on, 50, 48, 46, so the
  // table always has the number of rows asked for.
  Table table = tableOf(e, 1, "50", "3", "-2");
  ASSERT_EQ(table.rows.size(), 3u) << table.screen;
  EXPECT_EQ(table.rows[0], "   50: 0: 0     sem ponto do limite nesta longitude");
  EXPECT_EQ(table.rows[1], "   48: 0: 0     sem ponto do limite nesta longitude");
  EXPECT_EQ(table.rows[2], "   46: 0: 0     sem ponto do limite nesta longitude");
}

}  // namespace
}  // namespace ocultacoes
