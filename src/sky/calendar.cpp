/*
 * Converts between calendar dates, day counts and Julian Days, with both Julian Day functions
 * going through the integer day count.
 */
#include "sky/calendar.hpp"

#include <cmath>
#include <cstdio>

namespace ocultacoes::sky {

std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // January and February become months 10 and 11 of the preceding year, which puts the leap day
  // last.
  y -= m <= 2;
  // Division truncates towards zero, so the 399 makes it a floor: y = -1 gives era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CalendarDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

bool isLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1..12, as it indexes the table unchecked.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

double julianDay(const CalendarDate& date, double hours) {
  return kJulianDayOfUnixEpoch +
         static_cast<double>(daysFromCivil(date.year, date.month, date.day)) + hours / 24.0;
}

CalendarDate calendarDate(double julianDay) {
  // Floor keeps earlier days right: 2440587.25 gives -0.25, hence day -1, 1969-12-31.
  return civilFromDays(static_cast<std::int64_t>(std::floor(julianDay - kJulianDayOfUnixEpoch)));
}

std::string formatIsoDate(const CalendarDate& date) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buffer;
}

}  // namespace ocultacoes::sky
