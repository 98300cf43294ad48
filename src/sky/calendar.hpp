#pragma once

#include <cstdint>
#include <string>

namespace ocultacoes::sky {

/// A day of the proleptic Gregorian calendar.
struct CalendarDate {
  int year;   // astronomical numbering (0 = 1 BC)
  int month;  // 1..12
  int day;    // 1..31
};

/// Julian Day of 1970-01-01 0 h UT, the origin of the day counts below.
inline constexpr double kJulianDayOfUnixEpoch = 2440587.5;

/// Days from 1970-01-01 of a proleptic Gregorian date, and the date of such
/// a count (the era algorithm: 400-year cycles of 146097 days, years
/// starting in March; exact for every date a 64-bit count holds).
///
/// Reference: H. Hinnant, "chrono-Compatible Low-Level Date Algorithms"
/// (2013), days_from_civil and civil_from_days.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
CalendarDate civilFromDays(std::int64_t days);

/// Whether the year (astronomical numbering) is a Gregorian leap year, and
/// the number of days of a month (1..12) of it.
bool isLeapYear(int year);
int daysInMonth(int year, int month);

/// The Julian Day at `hours` UT (may be negative or >= 24) of the date.
double julianDay(const CalendarDate& date, double hours = 0);

/// The date whose 0 h to 24 h UT contains the Julian Day.
CalendarDate calendarDate(double julianDay);

/// The date as ISO 8601 text, "2026-11-03" (the year with at least four
/// digits and a minus sign before 0).
std::string formatIsoDate(const CalendarDate& date);

}  // namespace ocultacoes::sky
