// The time-zone reader (--fuso and the sites table's fuso column) on
// arbitrary text: a zone it takes gives a local time for any instant, with
// an offset of less than a day (the local mean times of 1600 reach 16 hours:
// Manila, Alaska), and a refusal always comes with a reason.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "companion/time_zone.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<ocultacoes::companion::TimeZone> zone =
      ocultacoes::companion::TimeZone::parse(text, &error);
  if (!zone) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (double jd : {2305447.5, 2461406.5, 2597641.5}) {  // 1600, 2027, 2400
    if (std::abs(zone->offsetSecondsAt(jd)) >= 24 * 3600) std::abort();
    if (zone->localTime(jd).empty()) std::abort();
  }
  return 0;
}
