/*
 * Strips the white space around a text field and reads a number that must fill the field whole.
 * The finite reader is the general one with a further test on its result.
 */
#include "elements/text_fields.hpp"

#include <cmath>
#include <system_error>

namespace ocultacoes {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<double> parseNumberText(std::string_view text, std::chars_format form) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') {
      return std::nullopt;  // "+-5": from_chars would take the second sign
    }
  }
  double value = 0;
  const char* const end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value, form);
  // from_chars stops at the first character it can't use: "12x" gives 12 with no error, and only
  // read.ptr short of end rejects it. A lone "+" is empty by now.
  if (text.empty() || read.ec != std::errc() || read.ptr != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> parseFiniteNumber(std::string_view text, std::chars_format form) {
  const std::optional<double> value = parseNumberText(text, form);
  if (!value || !std::isfinite(*value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace ocultacoes
