// Calendar dates, Julian Days and ISO 8601 texts.

#include "companion/iso_time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ocultacoes::companion {
namespace {

// Exact comparison works here because Julian Days at 0h and 12h end in .5 and .0, which a double
// holds without error at this size.
TEST(JulianDay, KnownEpochsAndRoundTrip) {
  EXPECT_EQ(julianDay({2000, 1, 1}, 12), 2451545.0);
  EXPECT_EQ(julianDay({1858, 11, 17}), 2400000.5);
  EXPECT_EQ(julianDay({-4713, 11, 24}, 12), 0.0);  // proleptic Gregorian origin of the count
  EXPECT_EQ(julianDay({2024, 3, 1}) - julianDay({2024, 2, 28}), 2);  // leap year
  EXPECT_EQ(julianDay({2100, 3, 1}) - julianDay({2100, 2, 28}), 1);  // century, not leap
  EXPECT_EQ(julianDay({2000, 3, 1}) - julianDay({2000, 2, 28}), 2);  // 400-year leap
  // The .25 in the step makes successive values fall at different quarters of the day, and
  // quarters add up exactly in binary, so no error builds up over the loop.
  for (double jd = 2299160.5; jd < 2600000; jd += 9973.25) {
    const CalendarDate date = calendarDate(jd);
    // Together the two bounds say that calendarDate gives the civil day containing the instant.
    // Equality is allowed because the first value, ending in .5, is itself a midnight.
    EXPECT_LE(julianDay(date), jd);
    EXPECT_GT(julianDay(date) + 1, jd);
  }
  // An hour just short of midnight must still give the 29th: the date is cut down to its day, not
  // rounded to the nearest one.
  const CalendarDate leapDay = calendarDate(julianDay({2028, 2, 29}, 23.99));
  EXPECT_EQ(formatIsoDate(leapDay), "2028-02-29");
}

struct InstantCase {
  const char* text;
  double julianDay;  // NAN: refused
};

TEST(ParseIsoInstant, ReadsDatesTimesAndZones) {
  const double day = julianDay({2026, 11, 3});
  // A text without a zone is read as UT, and an offset is subtracted to reach UT: 05:40-03:00 is
  // 08:40, while 00:30+01:00 is 23:30 of the day before, hence day - 0.5 / 24.
  const InstantCase cases[] = {
      {"2026-11-03", day},
      {"2026-11-03T08:40", day + (8 + 40 / 60.0) / 24},
      {"2026-11-03T08:40:17.3Z", day + (8 + 40 / 60.0 + 17.3 / 3600) / 24},
      {"2026-11-03 08:40:17", day + (8 + 40 / 60.0 + 17 / 3600.0) / 24},
      {"2026-11-03T05:40-03:00", day + (8 + 40 / 60.0) / 24},
      {"2026-11-03T00:30+01:00", day - 0.5 / 24},
      {"2026-11-03T08:40+00:00", day + (8 + 40 / 60.0) / 24},
      {"2024-02-29", julianDay({2024, 2, 29})},
      {"2023-02-29", NAN},
      {"2100-02-29", NAN},
      {"2026-13-01", NAN},
      {"2026-00-10", NAN},
      {"2026-04-31", NAN},
      {"2026-11-3", NAN},
      {"26-11-03", NAN},
      {"2026-11-03T24:00", NAN},
      {"2026-11-03T08:60", NAN},
      {"2026-11-03T08:40:60", NAN},
      {"2026-11-03T08", NAN},
      {"2026-11-03T08:40:17.", NAN},
      {"2026-11-03T08:40Zx", NAN},
      {"2026-11-03T08:40+15:00", NAN},
      {"2026-11-03x", NAN},
      {"", NAN},
  };
  for (const InstantCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> parsed = parseIsoInstant(c.text);
    // NAN compares unequal even to itself, so the refused cases can only be told apart with isnan.
    if (std::isnan(c.julianDay)) {
      EXPECT_FALSE(parsed.has_value());
    } else {
      ASSERT_TRUE(parsed.has_value());
      // The tolerance is about 86 microseconds. Doubles near 2.46 million are some 40 microseconds
      // of a day apart, so a much tighter bound would fail on rounding alone.
      EXPECT_NEAR(*parsed, c.julianDay, 1e-9);
    }
  }
}

// parseIsoDate must match the whole text, so a leading space or a time refuses it; isoDateInText
// searches within the text and passes over candidates that fail.
TEST(ParseIsoDate, ExactDatesOnlyAndFoundInTitles) {
  ASSERT_TRUE(parseIsoDate("2026-11-03"));
  EXPECT_EQ(formatIsoDate(*parseIsoDate("2026-11-03")), "2026-11-03");
  EXPECT_FALSE(parseIsoDate("2026-11-03T00:00"));
  EXPECT_FALSE(parseIsoDate(" 2026-11-03"));

  EXPECT_EQ(formatIsoDate(*isoDateInText("Regulus 2026-11-03 (gerado)")), "2026-11-03");
  EXPECT_EQ(formatIsoDate(*isoDateInText("x 12026-11-03 2027-01-05")),
            "2027-01-05");  // longer digit run skipped
  EXPECT_EQ(formatIsoDate(*isoDateInText("2026-02-30 e 2026-03-01")),
            "2026-03-01");  // not a real date
  // A date with a month name is not found here; dateInTitle is the one that reads that form.
  EXPECT_FALSE(isoDateInText("ALDEBARAN 1997 SET 15"));
  EXPECT_FALSE(isoDateInText(""));
}

// The titles of the bundled events and of ocultacoes-elementos; a night
// across two dates is the day its T0 phrase names, or none.
TEST(DateInTitle, ReadsTheBundledAndTheIsoForms) {
  // Month names are accepted in either case, and Dec as well as DEZ. The T0 phrase carries no
  // year, so for 2026 Dec 31/01 with JAN 01 the year moves on to 2027; the same step from 9999
  // gives no date.
  const struct {
    const char* title;
    const char* day;  // nullptr: none
  } kCases[] = {
      {"Ocultacao de Antares 2027 FEV 28", "2027-02-28"},
      {"Ocultacao de Regulus 2026 ABR 26", "2026-04-26"},
      {"Ocultacao de Elnath (beta Tau) 2026 JAN 02", "2026-01-02"},
      {"Ocultacao de Elnath (beta Tau) 2026 NOV 25/26 (T0 = 0h TT de NOV 26)", "2026-11-26"},
      {"Ocultacao de Alcyone (eta Tau) 2027 AGO 24/25 (T0 = 0h TT de AGO 25)", "2027-08-25"},
      {"Ocultacao de Regulus 2026-04-26", "2026-04-26"},
      {"ALDEBARAN 1997 set 15", "1997-09-15"},
      {"Spica 2026 Dec 31/01 (T0 = 0h TT de JAN 01)", "2027-01-01"},
      {"Elnath 2026 NOV 25/26", nullptr},  // which of the two is not said
      {"Antares 2027 FEV 30", nullptr},
      {"X 9999 DEZ 31/01 (T0 = 0h TT de JAN 01)", nullptr},  // past the four-digit years
      {"Antares 2027 XYZ 28", nullptr},
      {"Antares 27 FEV 28", nullptr},
      {"Antares FEV 28", nullptr},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title);
    const std::optional<CalendarDate> day = dateInTitle(c.title);
    // This ties both sides together: past it, a day that was found also means c.day is not null,
    // so the comparison below has a text to compare with.
    ASSERT_EQ(day.has_value(), c.day != nullptr);
    if (day) {
      EXPECT_EQ(formatIsoDate(*day), c.day);
    }
  }
}

struct UtCase {
  CalendarDate day;
  // Counted from 0h of day; may be negative or pass 24, which moves the date.
  double hours;
  int decimals;
  const char* text;
};

// Rounding to the requested decimals has to carry through every field: 23:59:59.96 at one decimal
// becomes 0h of the next day, here also the next year, while 59.94 stays at 59.9. Hours outside
// the day shift the date by whole days: 49.25 is two days and 01:15.
TEST(FormatIsoUt, CarriesRoundingAndFallsOnNeighbourDays) {
  const UtCase cases[] = {
      {{2026, 11, 3}, 8 + 42 / 60.0 + 17.3 / 3600, 1, "2026-11-03T08:42:17.3Z"},
      {{2026, 11, 3}, 0, 1, "2026-11-03T00:00:00.0Z"},
      {{2026, 11, 3}, 0, 0, "2026-11-03T00:00:00Z"},
      {{2026, 11, 3}, 12.5, 3, "2026-11-03T12:30:00.000Z"},
      {{2026, 12, 31},
       23 + 59 / 60.0 + 59.96 / 3600,
       1,
       "2027-01-01T00:00:00.0Z"},  // carry into the year
      {{2026, 11, 3}, 23 + 59 / 60.0 + 59.94 / 3600, 1, "2026-11-03T23:59:59.9Z"},
      {{2026, 11, 3}, 10 + 59 / 60.0 + 59.5 / 3600, 0, "2026-11-03T11:00:00Z"},
      {{2026, 11, 3}, -1, 1, "2026-11-02T23:00:00.0Z"},
      {{2026, 3, 1}, -0.5, 0, "2026-02-28T23:30:00Z"},
      {{2028, 3, 1}, -0.5, 0, "2028-02-29T23:30:00Z"},  // leap year
      {{2026, 11, 3}, 24, 1, "2026-11-04T00:00:00.0Z"},
      {{2026, 11, 3}, 49.25, 0, "2026-11-05T01:15:00Z"},
      {{2026, 11, 3}, -0.1 / 3600, 1, "2026-11-02T23:59:59.9Z"},
      {{2026, 11, 3}, -0.04 / 3600, 1, "2026-11-03T00:00:00.0Z"},  // rounds up to the day itself
  };
  for (const UtCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatIsoUt(c.day, c.hours, c.decimals), c.text);
  }
  // Hours that are not finite give an empty text.
  EXPECT_EQ(formatIsoUt({2026, 11, 3}, NAN), "");
  EXPECT_EQ(formatIsoUt({2026, 11, 3}, INFINITY), "");
}

TEST(UtcOffset, ParsesAndFormatsLocalTime) {
  EXPECT_EQ(parseUtcOffsetMinutes("-03:00"), -180);
  EXPECT_EQ(parseUtcOffsetMinutes("+05:30"), 330);
  EXPECT_EQ(parseUtcOffsetMinutes("+0545"), 345);
  EXPECT_EQ(parseUtcOffsetMinutes("+01"), 60);
  EXPECT_EQ(parseUtcOffsetMinutes("Z"), 0);
  // Apart from Z, a sign and two hour digits are required, minutes stop below 60, and nothing may
  // follow the offset.
  for (const char* bad : {"", "03:00", "+3:00", "+03:60", "+15:00", "-03:00x", "+"}) {
    EXPECT_FALSE(parseUtcOffsetMinutes(bad)) << bad;
  }
  // 00:14:05 UT lies close enough to midnight that -180 minutes falls on the previous date,
  // 21:14:05 of 1 March, while +330 stays on the 2nd. A Julian Day cannot hold these seconds
  // exactly, so the formatter must round them rather than cut them.
  const double instant = julianDay({2027, 3, 2}, 0 + 14 / 60.0 + 5 / 3600.0);
  EXPECT_EQ(formatIsoLocal(instant, -180), "2027-03-01T21:14:05-03:00");
  EXPECT_EQ(formatIsoLocal(instant, 330, 1), "2027-03-02T05:44:05.0+05:30");
  // A zero offset is written as +00:00, unlike the Z that formatIsoUt appends.
  EXPECT_EQ(formatIsoLocal(instant, 0), "2027-03-02T00:14:05+00:00");
}

}  // namespace
}  // namespace ocultacoes::companion
