/*
 * Checks how a template and a list of items become one line of text, and how a lone number is
 * written in plain form. Tables of cases go through one helper that formats a row and compares the
 * whole line, blanks included. They lead from numeric fields to text fields and literals, then to
 * the templates the program itself uses. The plain form has its own table because an overflowing
 * numeric field falls back on it.
 */
#include "dialogue/format_template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dialogue/texts.hpp"

// Expected lines are written out by hand from the formatter's rules: 16
// significant digits, half-up rounding on them, right alignment without zero
// fill, "%" + plain form + blank on overflow, texts cut or padded. Where the
// 16-digit form of a double matters it was checked with python3 ("%.15e" % v).

namespace ocultacoes {
namespace {

struct FormatCase {
  const char* name;
  // A view, not a copy: the text must outlive the case, as a string literal does.
  std::string_view templateText;
  // A number or a text for each field, taken from left to right; literal characters use up no
  // item.
  std::vector<FormatItem> items;
  std::string expected;
};

// A mismatch does not stop the loop, so one run reports all failing rows, and the trace names the
// row concerned.
void expectLines(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatTemplate(c.templateText, c.items), c.expected);
  }
}

// The sign and a leading zero need room within the field's width. In #.# the value 9.96 rounds to
// 10.0, four characters for three positions, so the line gets a percent sign, the unrounded value
// and a blank. The double nearest 0.35 lies just below it, but its 16-digit form is
// 0.3500000000000000, so half-up gives 0.4. Fields are rounded one by one: 59.96 seconds become
// 60.0 while the 59 minutes stay.
TEST(FormatTemplate, NumericFieldRules) {
  expectLines({
      // Rounding is half up on the 16-digit form.
      {"2.5 in one position", "#", {2.5}, "3"},
      {"3.25 to one decimal", "##.#", {3.25}, " 3.3"},
      {"0.35 (double just below) to one decimal", "#.#", {0.35}, "0.4"},
      {"7.005 (double just below) to two decimals", "#.##", {7.005}, "7.01"},
      {"0.25 tie goes up", "#.#", {0.25}, "0.3"},
      {"missing decimals become zeros", "#.#####", {0.123}, "0.12300"},
      {"first digit beyond the kept ones rounds up", "#.###", {0.0005}, "0.001"},
      {"first digit beyond the kept ones below 5", "#.###", {0.00049}, "0.000"},
      {"1e20 overflows in exponent form", "##", {1e20}, "%1E+020 "},
      // Carries into the integer part.
      {"9.96 carries to 10.0", "##.#", {9.96}, "10.0"},
      {"99.96 carries to 100.0", "###.#", {99.96}, "100.0"},
      {"99.9 without decimals gives 100", "###", {99.9}, "100"},
      {"seconds carry to 60.0 without touching minutes",
       "##:##:##.#",
       {3.0, 59.0, 59.96},
       " 3:59:60.0"},
      // Overflow: "%", plain form of the unrounded value, one blank.
      {"9.96 in #.# overflows through its carry", "#.#", {9.96}, "%9.960000000000001 "},
      {"99.9 in ## overflows through its carry", "##", {99.9}, "%99.90000000000001 "},
      {"100 in ##.### overflows", "##.###", {100.0}, "%100 "},
      {"overflow lengthens the line, later fields keep their width",
       "##:##",
       {123.0, 5.0},
       "%123 : 5"},
      // Signs.
      {"-0.01 keeps its sign when shown as zero", "##.#", {-0.01}, "-0.0"},
      {"-0.01 with no room for the sign, plain form below 0.1", "#.#", {-0.01}, "%-1E-002 "},
      {"-1e-36 is still signed", "##.#", {-1e-36}, "-0.0"},
      {"-1e-37 is an unsigned zero", "##.#", {-1e-37}, " 0.0"},
      {"-0.0 is an unsigned zero", "##.#", {-0.0}, " 0.0"},
      {"-0.0004 rounds to a signed zero", "##.###", {-0.0004}, "-0.000"},
      {"-0.04 with three integer positions", "###.##", {-0.04}, " -0.04"},
      {"-0.87 fills ##.## exactly", "##.##", {-0.87}, "-0.87"},
      {"-12.5 in ##.# overflows", "##.#", {-12.5}, "%-12.5 "},
      {"-0.5 in #.## has no room for the sign", "#.##", {-0.5}, "%-.5 "},
      {"-1 fits two positions", "##", {-1.0}, "-1"},
      {"-10 overflows two positions", "##", {-10.0}, "%-10 "},
      // Zeros and alignment.
      {"0 with two decimals", "###.##", {0.0}, "  0.00"},
      {"0 with no decimals", "##", {0.0}, " 0"},
      {"0.5 gets its leading 0", "##.##", {0.5}, " 0.50"},
      {"no zero filling", "##", {5.0}, " 5"},
  });
}

// Backslashes are doubled in the source, so the first template is a backslash, two blanks, a
// backslash and a bar: a field of width 4 that cuts abcdef to abcd. A field without an item ends
// the line after the literals before it, hence "A  1 B ". An item of the wrong kind leaves blanks
// and keeps the width.
TEST(FormatTemplate, StringFieldsLiteralsAndItemCount) {
  expectLines({
      {"text cut to the field", "\\  \\|", {"abcdef"}, "abcd|"},
      {"empty text fills the field", "\\  \\|", {""}, "    |"},
      {"two backslashes are a field of width 2", "\\\\|", {"-"}, "- |"},
      {"underscore makes the next character literal", "a_#_\\ ## b__c", {5.0}, "a#\\  5 b_c"},
      {"line ends at the first field without an item", "A ## B ## C", {1.0}, "A  1 B "},
      {"items beyond the last field are ignored", "x##", {1.0, 2.0}, "x 1"},
      {"a text for a numeric field gives blanks", "[##]", {"ab"}, "[  ]"},
      {"a number for a string field gives blanks", "[\\  \\]", {3.0}, "[    ]"},
  });
}

// Pins the columns of the program's own templates. In the limit row the sign is a text item of its
// own before the degrees, and 45.6 in a field without decimals shows as 46.
TEST(FormatTemplate, ProgramTemplates) {
  using namespace texts;
  expectLines({
      {"minimum axis distance, negative",
       kMinAxisDistance,
       {-0.2},
       "     Dist Min eixo sombra centro da Terra=-0.200 Req. terrestres"},
      {"minimum axis distance, positive below 10",
       kMinAxisDistance,
       {0.955},
       "     Dist Min eixo sombra centro da Terra= 0.955 Req. terrestres"},
      {"site", kSiteLine, {-23.5, 46.5, 850.0}, "     Lat -23.50000   Long   46.50000   Alt  850"},
      {"minimum distance, occulted",
       kMinDistanceOcculted,
       {0.4321},
       "     Distancia angular minima=  0.4321 raios lunares"},
      {"delta T", kDeltaTLine, {69.2}, "                     TT-TU1= 69.2 s"},
      {"contact line, maximum",
       kContactLine,
       {" Maximo", 21.0, 5.0, 3.25, 5.3, 2.5, 4.7},
       " Maximo     21: 5: 3.3    5.30    2.50    4.70   "},
      {"contact line, immersion with negative altitude",
       kContactLine,
       {"Imersao", 20.0, 58.0, 12.34, 275.5, 301.25, -2.5},
       "Imersao     20:58:12.3  275.50  301.25   -2.50   "},
      {"duration", kDurationLine, {0.0, 5.0, 12.3}, "       Duracao da ocultacao = 0h  5m 12.3s"},
      {"minimum distance, missed",
       kMinDistanceMissed,
       {1.2345},
       "     Distancia angular minima em raios lunares =  1.2345"},
      {"conjunction time",
       kConjunctionLine,
       {22.0, 7.0, 41.26},
       "     Conjuncao ocorre as 22: 7:41.3 TUC"},
      {"altitude", kAltitudeLine, {35.678}, "     Altura do astro =  35.68"},
      {"conjunction angles",
       kConjunctionAngles,
       {123.456, 7.005},
       "     Conjuncao em AP = 123.46 e AV=   7.01"},
      {"limit row",
       kLimitRow,
       {kMinusSign, 46.0, 30.0, 0.0, 21.0, 5.0, 3.4, kNoSign, 23.0, 12.0, 45.6, 123.4, 56.78, 12.3},
       "-  46:30: 0     21: 5: 3     23:12:46  123.40   56.78   12.30"},
      {"limit row without a point",
       kLimitRowNoPoint,
       {kNoSign, 10.0, 0.0, 0.0},
       "   10: 0: 0     sem ponto do limite nesta longitude"},
  });
}

TEST(PlainNumber, OrdinaryAndExponentForms) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "0"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {0.1, ".1"},
      {123.456, "123.456"},
      {100.0, "100"},
      {9.96, "9.960000000000001"},  // 16-digit form of the double
      {9999999999999998.0, "9999999999999998"},
      {0.05, "5E-002"},
      {-2.5e-7, "-2.5E-007"},
      {1e16, "1E+016"},
      {12345678901234567.0, "1.234567890123457E+016"},
      {1e300, "1E+300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(plainNumber(c.value), c.expected);
  }
}

}  // namespace
}  // namespace ocultacoes
