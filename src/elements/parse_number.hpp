#pragma once

#include <cstddef>
#include <string_view>

namespace ocultacoes {

/// A number read from text, and how many characters of the text it used.
struct ParsedNumber {
  double value;      // the number, or 0 when the text holds none or one out of range
  std::size_t used;  // characters taken from the start of the text
};

/// Reads a number from the start of `text`: an optional sign, digits with an
/// optional point (at least one digit), and an optional exponent (E or D in
/// either case, optional sign, digits). The result is the correctly rounded
/// double of the decimal value.
///
/// Notes:
/// 1. No digit at all: the value is 0 and only a sign and a point count as
///    used ("-." uses two characters).
/// 2. More than 18 mantissa digits (leading zeros included), an exponent
///    above 324, a decimal exponent (exponent less digits after the point)
///    outside -306..306, or a value beyond the range of a double: the value
///    is 0, and the whole form counts as used.
/// 3. An exponent letter with no digit after it (and its sign): the value is
///    0 and the letter and sign count as used, so "1E 2" uses "1E".
ParsedNumber parseNumber(std::string_view text);

}  // namespace ocultacoes
