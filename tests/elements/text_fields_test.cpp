#include "elements/text_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace ocultacoes {
namespace {

TEST(TrimBlanks, TakesAsciiWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trimBlanks(" \t\r\n\v\fAmerica/Sao_Paulo \r\n"), "America/Sao_Paulo");
  EXPECT_EQ(trimBlanks("a b\tc"), "a b\tc");
  EXPECT_EQ(trimBlanks(" \t \r\n"), "");
  EXPECT_EQ(trimBlanks(""), "");
  // A no-break space (UTF-8 C2 A0) is text, not a blank.
  EXPECT_EQ(trimBlanks("\xc2\xa0x"), "\xc2\xa0x");
}

struct NumberCase {
  const char* text;
  std::optional<double> general;  // parseFiniteNumber in the general form
  std::optional<double> fixed;    // and in the fixed form
};

TEST(ParseFiniteNumber, WholeTextOnlyFiniteOnly) {
  const NumberCase cases[] = {
      {"12.5", 12.5, 12.5},
      {"+2", 2.0, 2.0},
      {"-0.25", -0.25, -0.25},
      {".5", 0.5, 0.5},
      {"1e3", 1000.0, std::nullopt},  // an exponent only in the general form
      {"2.5E-5", 2.5e-5, std::nullopt},
      {"0.1", 0.1, 0.1},  // correctly rounded: the literal's double
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"+-5", std::nullopt, std::nullopt},  // one sign
      {"--5", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},  // blanks are the caller's to trim
      {"5 ", std::nullopt, std::nullopt},
      {"5m", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"-inf", std::nullopt, std::nullopt},
      {"infinity", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},  // beyond a double
      {"0x10", std::nullopt, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseFiniteNumber(c.text), c.general);
    EXPECT_EQ(parseFiniteNumber(c.text, std::chars_format::fixed), c.fixed);
  }
}

TEST(ParseNumberText, GivesNanAndInfinityForTheCallerToName) {
  std::optional<double> nan = parseNumberText("nan");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_EQ(parseNumberText("+inf"), HUGE_VAL);
  EXPECT_EQ(parseNumberText("-inf"), -HUGE_VAL);
  EXPECT_FALSE(parseNumberText("abc"));
}

}  // namespace
}  // namespace ocultacoes
