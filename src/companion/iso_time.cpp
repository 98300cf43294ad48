/*
 * Reads and writes ISO 8601 dates and instants, and finds the day that an event's title names. The
 * digit and date readers advance the caller's position only on success, so parsers chain them and
 * then refuse leftover text. Both ways of writing an instant end in formatInstant, which takes a
 * whole day plus seconds and rounds once, in integers, so that a carry reaches the date. Bad input
 * comes back as no value or as an empty text, not as an exception.
 */
#include "companion/iso_time.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace ocultacoes::companion {

namespace {

using sky::civilFromDays;
using sky::daysFromCivil;
using sky::daysInMonth;
using sky::kJulianDayOfUnixEpoch;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

/// Reads exactly `count` digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, int count, int& value) {
  // On failure pos is untouched, but value may already hold part of a number, so callers must not
  // use it then.
  if (pos + count > s.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (!isDigit(s[pos + i])) return false;
    value = value * 10 + (s[pos + i] - '0');
  }
  pos += count;
  return true;
}

bool dateAt(std::string_view s, std::size_t& pos, CalendarDate& date) {
  std::size_t p = pos;
  // Each bounds test stands before the s[p++] it protects, and p is a copy, so a half-read date
  // does not move pos.
  if (!digits(s, p, 4, date.year) || p >= s.size() || s[p++] != '-' ||
      !digits(s, p, 2, date.month) || p >= s.size() || s[p++] != '-' || !digits(s, p, 2, date.day))
    return false;
  // The month is checked first, so daysInMonth is only asked about months 1 to 12.
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > daysInMonth(date.year, date.month))
    return false;
  pos = p;
  return true;
}

/// "+HH:MM", "-HHMM", "+HH" or "Z" at `pos`, to the end of the text.
std::optional<int> offsetAt(std::string_view s, std::size_t pos) {
  if (s.size() - pos == 1 && (s[pos] == 'Z' || s[pos] == 'z')) return 0;
  if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return std::nullopt;
  const int sign = s[pos] == '-' ? -1 : 1;
  std::size_t p = pos + 1;
  int hours = 0, minutes = 0;
  if (!digits(s, p, 2, hours)) return std::nullopt;
  if (p < s.size()) {
    // The colon is optional, but once anything follows the hours two minute digits must too:
    // "+05:" is refused.
    if (s[p] == ':') ++p;
    if (!digits(s, p, 2, minutes)) return std::nullopt;
  }
  // The limit counts the minutes as well: "+14:00" gives 840, while "+14:01" is refused.
  if (p != s.size() || hours > 14 || minutes > 59 || hours * 60 + minutes > 14 * 60)
    return std::nullopt;
  return sign * (hours * 60 + minutes);
}

/// The ISO text of a day (days from 1970-01-01) plus seconds into it, the
/// rounding carried into the date, and a zone suffix.
std::string formatInstant(std::int64_t day, double seconds, int decimals, const std::string& zone) {
  // Also keeps NaN and infinity away from llround, whose result for them is unspecified.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) return {};
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Seconds of 1e12 at 1e-9 s do not fit; coarsen rather than overflow.
  while (scale > 1 && std::fabs(seconds) * static_cast<double>(scale) > 9e18) {
    // With 1e12 s and 9 decimals the product 1e21 falls to 1e18 after three rounds, leaving 6
    // decimals.
    scale /= 10;
    --decimals;
  }
  // Rounding comes before the split into fields. 86399.96 s at one decimal becomes 864000 ticks,
  // exactly one day, so the text reads 00:00:00.0 of the next day and never shows 60 seconds.
  const std::int64_t ticks = std::llround(seconds * static_cast<double>(scale));
  const std::int64_t perDay = 86400 * scale;
  std::int64_t dayShift = ticks / perDay;
  std::int64_t inDay = ticks % perDay;
  // Integer division truncates toward zero, so a negative remainder borrows a day: -1800 s becomes
  // 84600 s, 23:30 of the day before.
  if (inDay < 0) {
    inDay += perDay;
    --dayShift;
  }
  const CalendarDate date = civilFromDays(day + dayShift);
  const std::int64_t wholeSeconds = inDay / scale;
  const std::int64_t fraction = inDay % scale;
  char buffer[96];
  int n =
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month,
                    date.day, static_cast<int>(wholeSeconds / 3600),
                    static_cast<int>(wholeSeconds / 60 % 60), static_cast<int>(wholeSeconds % 60));
  // The fraction is padded with zeros on the left: 5 ticks at three decimals must read ".005", not
  // ".5".
  if (decimals > 0)
    std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), ".%0*lld", decimals,
                  static_cast<long long>(fraction));
  return buffer + zone;
}

}  // namespace

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
  CalendarDate date{};
  std::size_t pos = 0;
  // dateAt accepts a date followed by other text; the second test refuses it here.
  if (!dateAt(text, pos, date) || pos != text.size()) return std::nullopt;
  return date;
}

std::optional<double> parseIsoInstant(std::string_view text) {
  CalendarDate date{};
  std::size_t pos = 0;
  if (!dateAt(text, pos, date)) return std::nullopt;
  if (pos == text.size()) return julianDay(date);
  if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
  ++pos;
  int hour = 0, minute = 0, second = 0;
  // Minutes are required after the hour, so "T08" alone has no value; seconds may be left out.
  if (!digits(text, pos, 2, hour) || pos >= text.size() || text[pos++] != ':' ||
      !digits(text, pos, 2, minute))
    return std::nullopt;
  double fraction = 0;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!digits(text, pos, 2, second)) return std::nullopt;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
      ++pos;
      double unit = 0.1;
      const std::size_t start = pos;
      while (pos < text.size() && isDigit(text[pos])) {
        fraction += (text[pos++] - '0') * unit;
        unit /= 10;
      }
      // A decimal mark needs at least one digit after it.
      if (pos == start) return std::nullopt;
    }
  }
  // Second 60 is refused too, so a leap second cannot be given.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  int offset = 0;
  if (pos < text.size()) {
    const std::optional<int> zone = offsetAt(text, pos);
    if (!zone) return std::nullopt;
    offset = *zone;
  }
  // The offset is in minutes and is taken away to reach UT: 05:40-03:00 gives 5 + (40 + 180) / 60
  // = 8.67 h, which is 08:40. The result may be negative or pass 24, as 00:30+02:00 gives -1.5 h.
  const double hours = hour + (minute - offset) / 60.0 + (second + fraction) / 3600.0;
  return julianDay(date, hours);
}

std::optional<CalendarDate> isoDateInText(std::string_view text) {
  // The bound is written as a sum because text.size() - 10 would wrap around for a shorter text.
  for (std::size_t i = 0; i + 10 <= text.size(); ++i) {
    // A digit on either side means a longer number, as in "12027-04-15", whose tail must not pass
    // for a date.
    if (i > 0 && isDigit(text[i - 1])) continue;
    if (i + 10 < text.size() && isDigit(text[i + 10])) continue;
    CalendarDate date{};
    std::size_t pos = i;
    if (dateAt(text, pos, date)) return date;
  }
  return std::nullopt;
}

namespace {

/// 1..12 for a month's three letters, Portuguese or English, any case
/// ("FEV", "Feb", "ago"); 0 otherwise.
int monthOfAbbreviation(std::string_view word) {
  static const char* const kMonths[][2] = {{"JAN", "JAN"}, {"FEV", "FEB"}, {"MAR", "MAR"},
                                           {"ABR", "APR"}, {"MAI", "MAY"}, {"JUN", "JUN"},
                                           {"JUL", "JUL"}, {"AGO", "AUG"}, {"SET", "SEP"},
                                           {"OUT", "OCT"}, {"NOV", "NOV"}, {"DEZ", "DEC"}};
  if (word.size() != 3) return 0;
  std::string upper;
  for (char c : word) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  for (int m = 0; m < 12; ++m) {
    if (upper == kMonths[m][0] || upper == kMonths[m][1]) return m + 1;
  }
  return 0;
}

/// A day of one or two digits; with `range`, also "24/25" (both read).
bool dayWord(std::string_view word, int& first, int& second) {
  const auto number = [](std::string_view w, int& value) {
    if (w.empty() || w.size() > 2) return false;
    value = 0;
    for (char c : w) {
      if (!isDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  const std::size_t slash = word.find('/');
  if (slash == std::string_view::npos) {
    // Zero marks a single day; callers test second to tell "25" from "25/26".
    second = 0;
    return number(word, first);
  }
  return number(word.substr(0, slash), first) && number(word.substr(slash + 1), second);
}

bool realDate(const CalendarDate& d) {
  // The order matters: the month must be known good before daysInMonth is called with it.
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month);
}

}  // namespace

std::optional<CalendarDate> dateInTitle(std::string_view title) {
  if (std::optional<CalendarDate> iso = isoDateInText(title)) return iso;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < title.size();) {
    // "=" is not a separator, so "(T0 = 0h TT de NOV 26)" yields T0, =, 0h, TT, de, NOV and 26.
    const auto separator = [](char c) {
      return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',';
    };
    while (i < title.size() && separator(title[i])) ++i;
    const std::size_t start = i;
    while (i < title.size() && !separator(title[i])) ++i;
    if (i > start) words.push_back(title.substr(start, i - start));
  }
  // "2027 FEV 28", or "2026 NOV 25/26" for a night across two dates.
  std::optional<CalendarDate> named;
  bool twoDates = false;
  std::size_t after = 0;
  for (std::size_t i = 0; i + 2 < words.size() && !named; ++i) {
    int first = 0, second = 0;
    const int month = monthOfAbbreviation(words[i + 1]);
    // Exactly four digits are required, which also means std::stoi below can neither throw nor
    // overflow.
    if (words[i].size() == 4 && std::all_of(words[i].begin(), words[i].end(), isDigit) &&
        month != 0 && dayWord(words[i + 2], first, second)) {
      CalendarDate date{std::stoi(std::string(words[i])), month, first};
      // An impossible date such as "2027 FEV 30" does not end the search; a later one may still
      // match.
      if (!realDate(date)) continue;
      named = date;
      twoDates = second != 0;
      // The search for T0 starts past the three words of the date.
      after = i + 3;
    }
  }
  if (!named) return std::nullopt;
  // "(T0 = 0h TT de NOV 26)" names the day the hours count from.
  for (std::size_t i = after; i < words.size(); ++i) {
    if (words[i] != "T0") continue;
    for (std::size_t j = i + 1; j + 1 < words.size(); ++j) {
      int first = 0, second = 0;
      const int month = monthOfAbbreviation(words[j]);
      // A pair of days is skipped here, since it would not settle which day is meant.
      if (month != 0 && dayWord(words[j + 1], first, second) && second == 0) {
        // A T0 in January after a December date is in the next year.
        CalendarDate day{named->year + (month < named->month ? 1 : 0), month, first};
        // A day past 9999-12-31 has no four-digit year to be written in.
        const bool written = realDate(day) && day.year <= 9999;
        // "2026 DEZ 31/1" with "T0 ... JAN 1" gives 2027-01-01, as month 1 is below 12. Once a T0
        // day is found it decides: if it is not a real date the answer is none, not the date named
        // earlier.
        return written ? std::optional<CalendarDate>(day) : std::nullopt;
      }
    }
  }
  // Two dates and no T0 day: which one the hours count from is not said.
  if (twoDates) return std::nullopt;
  return named;
}

std::string formatIsoUt(const CalendarDate& day, double utHours, int decimals) {
  // Hours outside 0 to 24 need no care here; formatInstant moves them to the neighbouring days.
  return formatInstant(daysFromCivil(day.year, day.month, day.day), utHours * 3600.0, decimals,
                       "Z");
}

std::optional<int> parseUtcOffsetMinutes(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return offsetAt(text, 0);
}

std::string formatIsoLocal(double julianDayUt, int offsetMinutes, int decimals) {
  return formatIsoAtOffset(julianDayUt, offsetMinutes * 60, decimals);
}

std::string formatIsoAtOffset(double julianDayUt, int offsetSeconds, int decimals) {
  // Checked before the cast to an integer day below, which is undefined for NaN and for values out
  // of range.
  if (!std::isfinite(julianDayUt) || std::fabs(julianDayUt) > 1e9) return {};
  const double local = julianDayUt - kJulianDayOfUnixEpoch + offsetSeconds / 86400.0;
  // Floor, not truncation, keeps the seconds non-negative before 1970: -0.25 becomes day -1 and
  // 64800 s, 18:00 on 1969-12-31.
  const double day = std::floor(local);
  // The sign is written apart from the digits, or it would be lost when the hours are zero: -2205
  // s gives 0, 36 and 45, hence "-00:36:45".
  const int magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  char zone[24];
  if (magnitude % 60 == 0) {
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+',
                  magnitude / 3600 % 100, magnitude / 60 % 60);
  } else {
    // Local mean times of old zone histories have seconds (Lisbon until 1912: -00:36:45).
    std::snprintf(zone, sizeof zone, "%c%02d:%02d:%02d", offsetSeconds < 0 ? '-' : '+',
                  magnitude / 3600 % 100, magnitude / 60 % 60, magnitude % 60);
  }
  return formatInstant(static_cast<std::int64_t>(day), (local - day) * 86400.0, decimals, zone);
}

}  // namespace ocultacoes::companion
