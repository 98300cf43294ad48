#include "sky/calendar.hpp"

#include <gtest/gtest.h>

namespace ocultacoes::sky {
namespace {

// Julian Days published in J. Meeus, Astronomical Algorithms, 2nd ed.
// (1998), ch. 7 (examples and table 7.a), and the J2000.0 epoch.
TEST(Calendar, JulianDaysOfPublishedDates) {
  struct Case {
    CalendarDate date;
    double hours, jd;
  } cases[] = {
      {{2000, 1, 1}, 12, 2451545.0},
      {{1957, 10, 4}, 19.44, 2436116.31},
      {{1987, 6, 19}, 12, 2446966.0},
      {{1600, 12, 31}, 0, 2305812.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(julianDay(c.date, c.hours), c.jd, 1e-8) << c.date.year;
    CalendarDate back = calendarDate(c.jd - c.hours / 24);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

TEST(Calendar, LeapYearsAndTheText) {
  EXPECT_EQ(daysInMonth(2024, 2), 29);
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(2027, 4), 30);
  EXPECT_EQ(formatIsoDate({2026, 11, 3}), "2026-11-03");
  EXPECT_EQ(civilFromDays(daysFromCivil(-4712, 1, 1)).year, -4712);
}

}  // namespace
}  // namespace ocultacoes::sky
