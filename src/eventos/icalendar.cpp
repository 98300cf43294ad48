#include "eventos/icalendar.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "companion/iso_time.hpp"

namespace ocultacoes::eventos {

std::string icsUid(std::string_view star, std::string_view start, int siteIndex,
                   const companion::GeoSite* site) {
  std::string slug;
  for (char ch : star) {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
  }
  std::string uid = slug + "-" + std::string(start);
  if (site != nullptr) {
    uid += fmt::format("_{:.5f}_{:.5f}_{}", site->latitude, site->longitudeEast, siteIndex);
  }
  return uid + "@ocultacoes-eventos";
}

std::string icsEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
      case ';':
      case ',':
        out += '\\';
        out += c;
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += c;
        break;
      default:
        // Other controls (CR, C0, DEL) are not allowed in a TEXT value.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  return out;
}

std::string icsFold(std::string_view line) {
  constexpr std::size_t kMaxOctets = 75;
  std::string out;
  std::size_t width = 0;  // octets on the current physical line
  std::size_t i = 0;
  while (i < line.size()) {
    // The octets of one UTF-8 character: a lead byte and its continuations,
    // at most four octets whatever the bytes are.
    std::size_t n = 1;
    while (n < 4 && i + n < line.size() &&
           (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) {
      ++n;
    }
    if (width + n > kMaxOctets) {
      out += "\r\n ";
      width = 1;
    }
    out.append(line.substr(i, n));
    width += n;
    i += n;
  }
  out += "\r\n";
  return out;
}

std::string icsDateTime(double julianDayUt, bool roundUp) {
  // Whole seconds from the Julian day; a hair of tolerance keeps an instant
  // that is a whole second in the arithmetic from being pushed to the next.
  double seconds = julianDayUt * 86400;
  double whole = roundUp ? std::ceil(seconds - 1e-4) : std::floor(seconds + 1e-4);
  double jd = whole / 86400;
  companion::CalendarDate day = companion::calendarDate(jd);
  auto secondOfDay = static_cast<long>(std::lround((jd - companion::julianDay(day)) * 86400));
  if (secondOfDay >= 86400) {
    day = companion::calendarDate(jd + 0.5 / 86400);
    secondOfDay -= 86400;
  }
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", day.year, day.month, day.day,
                     secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

}  // namespace ocultacoes::eventos
