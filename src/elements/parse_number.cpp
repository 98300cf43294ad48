/*
 * Scans a decimal number by hand, then has std::from_chars convert a normalised copy of its
 * digits. One index moves left to right through sign, digits, point and exponent, and each return
 * hands it back as the count of characters used. A broken limit only clears a flag, so the scan
 * still passes the whole number before 0 is returned.
 */
#include "elements/parse_number.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace ocultacoes {
namespace {

constexpr int kMaxMantissaDigits = 18;
constexpr int kMaxExponentDigitsValue = 324;
constexpr int kMaxDecimalExponent = 306;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

ParsedNumber parseNumber(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  std::string digits;  // every mantissa digit, as typed
  int digitsAfterPoint = 0;
  while (pos < text.size() && isDigit(text[pos])) {
    digits += text[pos++];
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && isDigit(text[pos])) {
      digits += text[pos++];
      ++digitsAfterPoint;
    }
  }
  if (digits.empty()) {
    return {0.0, pos};
  }
  bool valid = digits.size() <= kMaxMantissaDigits;

  int exponent = 0;
  if (pos < text.size() &&
      (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
    ++pos;
    bool exponentNegative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      exponentNegative = text[pos] == '-';
      ++pos;
    }
    if (pos == text.size() || !isDigit(text[pos])) {
      return {0.0, pos};
    }
    while (pos < text.size() && isDigit(text[pos])) {
      // Accumulate with a ceiling so that a long run of digits cannot wrap.
      if (exponent <= kMaxExponentDigitsValue) {
        // The guard lets this reach at most 324 * 10 + 9 = 3249, still over the limit tested after
        // the loop.
        exponent = exponent * 10 + (text[pos] - '0');
      }
      ++pos;
    }
    if (exponent > kMaxExponentDigitsValue) {
      valid = false;
    }
    if (exponentNegative) {
      exponent = -exponent;
    }
  }
  // The point is dropped from the digits, so the exponent makes up for it: "1.25E3" becomes "125"
  // with 3 - 2 = 1, giving "125e1".
  int decimalExponent = exponent - digitsAfterPoint;
  if (decimalExponent < -kMaxDecimalExponent || decimalExponent > kMaxDecimalExponent) {
    valid = false;
  }
  if (!valid) {
    return {0.0, pos};
  }

  // The digits as a whole number times ten to the decimal exponent, rounded
  // once to the nearest double by the standard library.
  std::string decimal = digits + "e" + std::to_string(decimalExponent);
  double magnitude = 0.0;
  std::from_chars_result result =
      std::from_chars(decimal.data(), decimal.data() + decimal.size(), magnitude);
  // Text within both limits can still overflow: 1000e306 is 1e309, beyond the largest double.
  if (result.ec != std::errc() || !std::isfinite(magnitude)) {
    return {0.0, pos};
  }
  // The sign was kept out of the converted text, so "-0" yields negative zero here.
  return {negative ? -magnitude : magnitude, pos};
}

}  // namespace ocultacoes
