#include "elements/parse_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace ocultacoes {
namespace {

struct NumberCase {
  std::string text;
  double value;
  std::size_t used;
};

TEST(ParseNumber, FormsAndCharactersUsed) {
  const std::string nineteen = "1234567890123456789";
  const NumberCase cases[] = {
      {"12abc", 12.0, 2},
      {"abc", 0.0, 0},
      {"", 0.0, 0},
      {".5", 0.5, 2},
      {"-.5", -0.5, 3},
      {"+7", 7.0, 2},
      {"-.", 0.0, 2},  // sign and point, no digit
      {"+", 0.0, 1},
      {"--1", 0.0, 1},
      {"1.", 1.0, 2},
      {"1.5.3", 1.5, 3},
      {"12.5e2", 1250.0, 6},
      {"1E3", 1000.0, 3},
      {"1e3", 1000.0, 3},
      {"1D3", 1000.0, 3},
      {"1d3", 1000.0, 3},
      {"1.e3", 1000.0, 4},
      {"1e+3", 1000.0, 4},
      {"1e-3", 0.001, 4},
      {"1e3.5", 1000.0, 3},
      // An exponent letter without digits gives 0.
      {"1E", 0.0, 2},
      {"1E+", 0.0, 3},
      {"1E 2", 0.0, 2},
      // More than 18 mantissa digits, leading zeros and digits after the
      // point included, give 0; the whole form is used.
      {nineteen, 0.0, 19},
      {"0000000000000000001", 0.0, 19},
      {"1234567890.123456789", 0.0, 20},
      {"123456789012345678", 123456789012345678.0, 18},
      // The exponent's value above 324 gives 0; leading zeros do not count.
      {"1e325", 0.0, 5},
      {"1e-325", 0.0, 6},
      {"1e99999999999999999999", 0.0, 22},
      {"1e0000000000000000000003", 1000.0, 24},
      // The decimal exponent (exponent less digits after the point) must lie
      // in -306..306.
      {"1e306", 1e306, 5},
      {"1e308", 0.0, 5},
      {"1e-306", 1e-306, 6},
      {"0.1e-305", 1e-306, 8},  // decimal exponent -306
      {"1.5e-306", 0.0, 8},     // decimal exponent -307
      {"1e-320", 0.0, 6},
      // In range by the exponent rule but beyond a double: 0, never inf.
      {"1000000e306", 0.0, 11},
      {"-1000000e306", 0.0, 12},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedNumber parsed = parseNumber(c.text);
    EXPECT_EQ(parsed.value, c.value);
    EXPECT_EQ(parsed.used, c.used);
    EXPECT_TRUE(std::isfinite(parsed.value));
  }
}

TEST(ParseNumber, RoundsToTheNearestDouble) {
  // The reference is the C library's correctly rounded conversion of the
  // same text.
  const char* texts[] = {
      "0.1",
      "2.3",
      "-46.5",
      "1.2345678901234567",   // 17 digits
      "9007199254740993",     // halfway between two doubles: ties to even
      "9007199254740995",     // halfway: ties to even, upwards
      "0.30000000000000004",  // 17 digits
      "7.038531e-26",
      "123456789.012345678",  // 18 digits
      "8.98846567431158e305",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseNumber(text).value, std::strtod(text, nullptr));
  }
}

}  // namespace
}  // namespace ocultacoes
