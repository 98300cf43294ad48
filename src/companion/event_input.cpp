#include "companion/event_input.hpp"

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
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) {
    throw companion::Failure(path + ": erro de leitura");
  }
  std::optional<ElementSet> elements = parseElements(data.str());
  if (!elements) {
    throw companion::Failure(path + ": os elementos terminam antes do fim (arquivo incompleto)");
  }
  std::string title = elements->title;
  title.erase(0, title.find_first_not_of(' '));
  title = utf8Text(title);
  if (!day) {
    day = companion::dateInTitle(title);
  }
  return {*elements, title, day};
}

}  // namespace ocultacoes::companion
