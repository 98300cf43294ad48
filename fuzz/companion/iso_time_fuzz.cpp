// The ISO 8601 readers on arbitrary text: never crash; an instant read is
// written back (to the millisecond) as a text that reads as the same
// instant; a date found in a title is a real date; a zone read writes local
// times that read back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "companion/iso_time.hpp"
#include "companion/time_zone.hpp"
#include "finding.hpp"

namespace {

void finding(const char* what, std::string_view text) {
  ocultacoes::companion::fuzzing::finding("iso_time", what, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ocultacoes::companion;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto jd = parseIsoInstant(text)) {
    if (!std::isfinite(*jd)) finding("instant not finite", text);
    const CalendarDate day = calendarDate(*jd);
    const std::string written = formatIsoUt(day, (*jd - julianDay(day)) * 24, 3);
    const auto again = parseIsoInstant(written);
    // An offset can move an instant of 9999-12-31 or 0000-01-01 out of the
    // four-digit years that the reader takes.
    const bool fourDigitYear = written.size() > 4 && written[4] == '-' && written[0] != '-';
    if (fourDigitYear && (!again || std::fabs(*again - *jd) * 86400 > 6e-4))
      finding("written instant does not read back", text);
  }
  if (const auto date = isoDateInText(text)) {
    const std::string written = formatIsoDate(*date);
    const auto again = parseIsoDate(written);
    if (!again || formatIsoDate(*again) != written) finding("found date does not read back", text);
  }
  if (const auto date = dateInTitle(text)) {
    const auto again = parseIsoDate(formatIsoDate(*date));
    if (!again) finding("title date is not a real date", text);
  }
  std::string why;
  if (const auto zone = TimeZone::parse(text, &why)) {
    const std::string local = zone->localTime(2451545.0);
    if (local.empty() || !parseIsoInstant(local)) finding("zone's local time does not read", text);
  } else if (why.empty()) {
    finding("zone refused without a reason", text);
  }
  if (const auto offset = parseUtcOffsetMinutes(text)) {
    if (*offset < -14 * 60 || *offset > 14 * 60) finding("offset out of range", text);
    if (formatIsoLocal(2451545.0, *offset).empty()) finding("local time not written", text);
  }
  return 0;
}
