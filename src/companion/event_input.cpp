#include "companion/event_input.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "companion/cli.hpp"
#include "companion/output_file.hpp"
#include "elements/element_file.hpp"

namespace ocultacoes::companion {

std::string utf8Text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    bool valid = length > 0 && i + length <= text.size() && !(c == 0xC0 || c == 0xC1 || c > 0xF4);
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
    }
    if (valid && length == 3) {
      unsigned cp = ((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6);
      valid = cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF);
    } else if (valid && length == 4) {
      unsigned cp = ((c & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12);
      valid = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (valid && length == 3) {
      // Code points XML forbids (U+FFFE, U+FFFF) and the other
      // noncharacters become U+FFFD, so that no KML or SVG is ill-formed.
      const unsigned cp =
          ((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      if ((cp >= 0xFDD0 && cp <= 0xFDEF) || cp >= 0xFFFE) {
        out += "\xEF\xBF\xBD";
        i += length;
        continue;
      }
    }
    if (valid && length == 4 && (byte(i + 1) & 0x0F) == 0x0F && (byte(i + 2) & 0x3F) == 0x3F &&
        (byte(i + 3) & 0x3E) == 0x3E) {
      out += "\xEF\xBF\xBD";  // U+nFFFE and U+nFFFF of the other planes
      i += length;
      continue;
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

std::string elementsFileName(std::string_view starName, const CalendarDate& day) {
  constexpr std::size_t kLongestStar = 64;
  std::string name;
  for (char c : starName) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if ((letter || digit) && name.size() < kLongestStar) {
      name += letter && c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return (name.empty() ? std::string("ESTRELA") : name) + "-" + formatIsoDate(day) + ".DAT";
}

namespace {

/// An elements file is a title and fourteen numbers: anything past this is
/// no elements file, and is not read.
constexpr std::size_t kMaxElementFileBytes = 64 * 1024;

constexpr std::size_t kMaxTitleBytes = kMaxElementTitleBytes;

struct Bound {
  double ElementSet::*value;
  const char* name;
  double low, high;
  const char* why;
};

/// Ranges outside which no lunar occultation has its elements: the Moon's
/// shadow is 0.2725 Earth radii across and moves about half an Earth radius
/// an hour; a star's direction (d, mu) barely moves but for the Earth's
/// turning, 15.04 degrees an hour.
constexpr Bound kBounds[] = {
    {&ElementSet::T0, "T0", -48, 48, "horas desde 0 h do dia"},
    {&ElementSet::deltaT, "TT-TU", -86400, 86400, "segundos"},
    {&ElementSet::L0, "L0", 1e-6, 1,
     "o raio da sombra, em raios terrestres, é positivo e menor que 1"},
    {&ElementSet::cone, "fator do cone", 0, 1e6, "milionésimos, não negativo"},
    {&ElementSet::x0, "x0", -100, 100, "raios terrestres"},
    {&ElementSet::x1, "x1", -5, 5, "raios terrestres por hora"},
    {&ElementSet::x2, "x2", -1, 1, "raios terrestres por hora ao quadrado"},
    {&ElementSet::y0, "y0", -100, 100, "raios terrestres"},
    {&ElementSet::y1, "y1", -5, 5, "raios terrestres por hora"},
    {&ElementSet::y2, "y2", -1, 1, "raios terrestres por hora ao quadrado"},
    {&ElementSet::d0, "d0", -90, 90, "graus"},
    {&ElementSet::d1, "d1", -1, 1, "graus por hora: a direção da estrela quase não muda"},
    {&ElementSet::mu0, "mu0", -1e6, 1e6, "graus"},
    {&ElementSet::mu1, "mu1", 14, 16, "graus por hora: a Terra gira 15,04 graus por hora"},
};

}  // namespace

EventInput readEventInput(const std::string& path, const std::string& dateOption) {
  std::optional<companion::CalendarDate> day;
  if (!dateOption.empty()) {
    day = companion::parseIsoDate(dateOption);
    if (!day) {
      throw companion::Failure("--data: \"" + dateOption + "\" não é uma data AAAA-MM-DD", 2);
    }
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw companion::Failure(path + ": é uma pasta, não um arquivo de elementos");
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw companion::Failure(path + ": " + companion::systemErrorText(errno));
  }
  // Read at most one byte past the limit: a large file (or /dev/zero) is
  // refused without being held.
  std::string data(kMaxElementFileBytes + 1, '\0');
  try {
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
  } catch (const std::exception&) {
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    throw companion::Failure(path + ": erro de leitura");
  }
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (data.size() > kMaxElementFileBytes) {
    throw companion::Failure(path + ": grande demais para um arquivo de elementos (mais de " +
                             std::to_string(kMaxElementFileBytes / 1024) + " KiB)");
  }
  return eventInputFromText(data, path, day);
}

EventInput eventInputFromText(std::string_view data, const std::string& label,
                              std::optional<CalendarDate> day) {
  const std::string& path = label;
  // A UTF-8 byte order mark is no part of the title.
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  std::optional<ElementSet> elements = parseElements(data);
  if (!elements) {
    throw companion::Failure(path + ": os elementos terminam antes do fim (arquivo incompleto)");
  }
  if (elements->title.size() > kMaxTitleBytes) {
    throw companion::Failure(path + ": título longo demais (mais de " +
                             std::to_string(kMaxTitleBytes) +
                             " caracteres): os números seguintes seriam lidos fora do lugar");
  }
  for (const Bound& b : kBounds) {
    const double v = (*elements).*b.value;
    if (!(v >= b.low && v <= b.high)) {
      throw companion::Failure(
          path + ": " + b.name + " = " + fmt::format("{:g}", v) + " não é de uma ocultação real (" +
          b.why + ", de " + fmt::format("{:g}", b.low) + " a " + fmt::format("{:g}", b.high) + ")");
    }
  }
  std::string title = elements->title;
  title.erase(0, title.find_first_not_of(' '));
  while (title.rfind("\xEF\xBB\xBF", 0) == 0)
    title.erase(0, 3);  // a mark before the title, after blanks
  title = utf8Text(title);
  if (!day) {
    day = companion::dateInTitle(title);
  }
  // Every instant written is the day plus hours within two days of it: the
  // day must leave them inside the years ISO 8601 writes with four digits.
  if (day && (julianDay(*day) < julianDay(CalendarDate{0, 1, 5}) ||
              julianDay(*day) > julianDay(CalendarDate{9999, 12, 27}))) {
    throw companion::Failure(path + ": o dia " + formatIsoDate(*day) +
                             " deixaria instantes fora dos anos 0000 a 9999 do ISO 8601");
  }
  return {*elements, title, day};
}

}  // namespace ocultacoes::companion
