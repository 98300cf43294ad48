/*
 * Escapes markup and measures or cuts UTF-8 text byte by byte; width and cutting both count a
 * character at each byte that is not a continuation byte, without validating the input.
 */
#include "companion/markup.hpp"

namespace ocultacoes::companion {

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // accented letters would be dropped.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
          out += c;
        }
    }
  }
  return out;
}

namespace {
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::size_t utf8Width(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    n += continuation(c) ? 0 : 1;
  }
  return n;
}

std::string utf8Shortened(std::string_view text, std::size_t most) {
  if (utf8Width(text) <= most) {
    return std::string(text);
  }
  // Keep most - 1 characters, then the ellipsis.
  std::size_t cut = 0;
  // Comparing kept + 1 avoids the wrap of most - 1 at zero; with most 4, "abcdef" keeps three
  // characters and becomes "abc…".
  for (std::size_t kept = 0; cut < text.size() && kept + 1 < most; ++kept) {
    ++cut;
    while (cut < text.size() && continuation(text[cut])) {
      ++cut;
    }
  }
  return std::string(text.substr(0, cut)) + "…";
}

}  // namespace ocultacoes::companion
