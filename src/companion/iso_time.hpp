#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sky/calendar.hpp"

namespace ocultacoes::companion {

// The calendar record and its Julian Days live with the sky's mathematics;
// the commands name them through here.
using sky::calendarDate;
using sky::CalendarDate;
using sky::formatIsoDate;
using sky::julianDay;

/// The Julian Day (UT) of an ISO 8601 calendar instant: "2026-11-03",
/// "2026-11-03T08:40", "2026-11-03T08:40:17.3Z", "2026-11-03T05:40-03:00".
/// A date alone is its 0 h; a time without zone is UT; an offset is
/// subtracted. Invalid dates, hours >= 24, minutes or seconds >= 60,
/// anything left over: no value.
std::optional<double> parseIsoInstant(std::string_view text);

/// "YYYY-MM-DD" exactly (a real date), else no value.
std::optional<CalendarDate> parseIsoDate(std::string_view text);

/// The first YYYY-MM-DD in a text (an elements file's title) that is a
/// real date and not part of a longer run of digits.
std::optional<CalendarDate> isoDateInText(std::string_view text);

/// The day of an elements file's title, from whose 0 h UT its hours count:
/// an ISO date (isoDateInText), else the form of the bundled events,
/// "Ocultacao de Antares 2027 FEV 28" (year, month in three letters,
/// Portuguese or English, day). A night across two dates, "2026 NOV 25/26",
/// takes the day of "(T0 = 0h TT de NOV 26)" when the title says it, and
/// none otherwise.
std::optional<CalendarDate> dateInTitle(std::string_view title);

/// "2026-11-03T08:42:17.3Z" for `utHours` hours UT counted from 0 h of `day`:
/// hours below 0 or from 24 on fall on the days before or after, and the
/// rounding to `decimals` (0..9) digits of the second carries through the
/// seconds, minutes, hours and date (23:59:59.96 -> next day 00:00:00.0).
/// Empty when `utHours` is not finite or absurdly large.
std::string formatIsoUt(const CalendarDate& day, double utHours, int decimals = 1);

/// Minutes east of UT of "+HH:MM", "-HH:MM", "+HHMM", "+HH" or "Z" (for
/// --fuso); at most 14 hours.
std::optional<int> parseUtcOffsetMinutes(std::string_view text);

/// "2027-03-01T21:14:05-03:00": the instant at that offset from UT.
std::string formatIsoLocal(double julianDayUt, int offsetMinutes, int decimals = 0);

/// The same for an offset in seconds east of UT, written "+HH:MM", or
/// "+HH:MM:SS" when it has seconds (the local mean times of old zone
/// histories).
std::string formatIsoAtOffset(double julianDayUt, int offsetSeconds, int decimals);

}  // namespace ocultacoes::companion
