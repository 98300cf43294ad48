/*
 * Runs applyFilter on hand-made events with altitudes above, at and below the limits, and checks
 * both the indices it keeps and the tally it leaves in the summary. One test passes single events,
 * so a tally is 0 or 1; the other passes two at once with no Sun limit.
 */
#include "eventos/event_filter.hpp"

#include <gtest/gtest.h>

namespace ocultacoes::eventos {
namespace {

// Sets only the four altitudes, immersion before emersion and star before Sun.
OccultationEvent eventWith(double starIn, double sunIn, double starOut, double sunOut) {
  OccultationEvent e{};
  e.immersion.starAltitude = starIn;
  e.immersion.sunAltitude = sunIn;
  e.emersion.starAltitude = starOut;
  e.emersion.sunAltitude = sunOut;
  return e;
}

TEST(EventFilter, OneObservableContactIsEnoughAndTheRestAreCountedByReason) {
  struct Case {
    const char* name;
    OccultationEvent event;
    bool shown;
    int starTooLow, sunTooHigh;
  } cases[] = {
      {"both contacts fine", eventWith(30, -20, 35, -20), true, 0, 0},
      {"star sets during it", eventWith(2, -20, -1, -20), true, 0, 0},
      {"star rises during it", eventWith(-1, -20, 0, -20), true, 0, 0},
      {"star below at both", eventWith(-0.1, -20, -3, -20), false, 1, 0},
      {"day at both", eventWith(30, 10, 30, 12), false, 0, 1},
      {"twilight reached at the emersion", eventWith(30, -5, 30, -6), true, 0, 0},
      // The star is up only at the immersion, the Sun down only at the
      // emersion: no contact can be watched; the Sun is the reason.
      {"star and dark never together", eventWith(10, 0, -2, -10), false, 0, 1},
  };
  // Both limits are inclusive: a star at exactly 0 and a Sun at exactly -6 degrees pass, as the
  // rising and twilight rows show.
  EventFilter filter{0, -6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterSummary summary{};
    std::vector<std::size_t> kept = applyFilter({c.event}, filter, summary);
    EXPECT_EQ(kept.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(summary.shown, c.shown ? 1 : 0);
    EXPECT_EQ(summary.starTooLow, c.starTooLow);
    EXPECT_EQ(summary.sunTooHigh, c.sunTooHigh);
  }
}

TEST(EventFilter, WithoutASunLimitOnlyTheStarCounts) {
  FilterSummary summary{};
  std::vector<OccultationEvent> events = {eventWith(5, 60, 6, 61), eventWith(-5, -60, -6, -61)};
  std::vector<std::size_t> kept = applyFilter(events, {0, std::nullopt}, summary);
  ASSERT_EQ(kept.size(), 1u);
  // The result holds positions in the input: event 0 stays although its Sun is 60 degrees up.
  EXPECT_EQ(kept[0], 0u);
  EXPECT_EQ(summary.starTooLow, 1);
  EXPECT_EQ(summary.sunTooHigh, 0);
}

}  // namespace
}  // namespace ocultacoes::eventos
