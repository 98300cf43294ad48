/*
 * Checks the reader, writer and naming of element files, which hold a title followed by fourteen
 * numbers. The parser tests feed text held in memory to parseElements and flatten the result with
 * numbersOf, so a field lost or gained shows up as a shift of the numbers. The formatter tests
 * build a record, write it with formatElementFile and parse that text again. The disk tests run
 * inside a scratch folder made the current directory, so that short typed names resolve there
 * through readElementFile.
 */
#include "elements/element_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/events.hpp"
#include "support/files.hpp"

namespace ocultacoes {
namespace {

// The order is that of the numbers in the file, and recordWith lists its pointers in the same
// order. The two lists must change together, or a record built there would no longer match the
// values it was given.
std::vector<double> numbersOf(const ElementSet& e) {
  return {e.T0, e.deltaT, e.L0, e.cone, e.x0, e.x1,  e.x2,
          e.y0, e.y1,     e.y2, e.d0,   e.d1, e.mu0, e.mu1};
}

/// 1..14, one to a line, each line ended by `end`.
std::string numberLines(const std::string& end, int first = 1, int last = 14) {
  std::string text;
  // Both bounds are included and the last number gets `end` too: numberLines(",", 3, 13) gives
  // "3,4," and so on up to "13,". With first above last the text stays empty.
  for (int i = first; i <= last; ++i) {
    text += std::to_string(i) + end;
  }
  return text;
}

// The values are all different, so a dropped, repeated or swapped field changes the list at the
// place where it happened.
const std::vector<double> kOneToFourteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
/// Every value moved one field on behind a 0.
const std::vector<double> kShifted = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

struct FileCase {
  const char* name;
  std::string data;
  std::string title;  // as stored
  std::vector<double> numbers;
};

TEST(ParseElements, ReadsTheFifteenFields) {
  // A title field stops after 255 characters. Of these 300, the 45 left over are read as the first
  // number, give 0 and push 1 to 13 one field on, so that 14 is never reached.
  const std::string longTitle(300, 'A');
  // This title fills the limit exactly, so reading stops on the count before the line end is met.
  // That CR LF then closes an empty first number, which reads 0. One character fewer, as in
  // title254, and the line end is consumed with the title.
  const std::string title255(255, 'B');
  const std::string title254(254, 'C');
  const FileCase cases[] = {
      {"CR LF layout, one number to a line", "Evento 1\r\n" + numberLines("\r\n"), "Evento 1",
       kOneToFourteen},
      {"decimals, signs and exponents",
       "T\r\n25.5,-69.2,.2725,1E3,-1.5D-1,0,0,0,0,0,0,0,0,7\r\n",
       "T",
       {25.5, -69.2, 0.2725, 1000, -0.15, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
      {"several numbers per line with commas", "T\r\n1,2,3,4\r\n5,6,7\r\n8,9,10,11,12,13,14\r\n",
       "T", kOneToFourteen},
      {"several numbers per line with blanks", "T\r\n1 2   3 4\r\n5 6 7\r\n8 9 10 11 12 13 14\r\n",
       "T", kOneToFourteen},
      {"comma with blanks around it", "T\r\n1 , 2 ,3, 4 \t, 5\r\n" + numberLines("\r\n", 6), "T",
       kOneToFourteen},
      {"blanks before a line end", "T\r\n1   \r\n2 \t \r\n" + numberLines("\r\n", 3), "T",
       kOneToFourteen},
      {"quoted title with commas", "\"Occ, Elnath, 2026\"\r\n" + numberLines("\r\n"),
       "Occ, Elnath, 2026", kOneToFourteen},
      {"quoted title then a comma on the same line", "\"A,B\" , 1," + numberLines(",", 2), "A,B",
       kOneToFourteen},
      {"leading blanks of the title skipped, trailing kept", "   T  \r\n" + numberLines("\r\n"),
       "T  ", kOneToFourteen},
      {"unquoted title holding a comma", "Occ, Elnath\r\n" + numberLines("\r\n"), "Occ", kShifted},
      {"CR LF empty line reads 0 and shifts", "T\r\n\r\n" + numberLines("\r\n"), "T", kShifted},
      {"CR CR LF reads an empty field",
       "T\r\n1\r\r\n" + numberLines("\r\n", 2),
       "T",
       {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"LF-only empty line swallowed", "T\n1\n\n2\n" + numberLines("\n", 3), "T", kOneToFourteen},
      {"LF CR is one line end", "T\n\r1\n\r" + numberLines("\n\r", 2), "T", kOneToFourteen},
      {"two commas give 0",
       "T\r\n1,,2," + numberLines(",", 3, 13),
       "T",
       {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"a tab does not separate numbers", "T\r\n1\t99\r\n" + numberLines("\r\n", 2), "T",
       kOneToFourteen},
      {"1,5 is two fields",
       "T\r\n1,5\r\n" + numberLines("\r\n", 3, 14),
       "T",
       {1, 5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"text that is not a number reads 0",
       "T\r\n1\r\nabc\r\n" + numberLines("\r\n", 3),
       "T",
       {1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"final number with no line end", "T\r\n" + numberLines("\r\n", 1, 13) + "14", "T",
       kOneToFourteen},
      {"Ctrl-Z after the last number", "T\r\n" + numberLines("\r\n", 1, 13) + "14\x1A" + "99", "T",
       kOneToFourteen},
      {"Ctrl-Z inside the last number completes it",
       "T\r\n" + numberLines("\r\n", 1, 13) + "1\x1A" + "4",
       "T",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1}},
      {"data after field 15 ignored", "T\r\n" + numberLines("\r\n") + "15\r\n\"x\r\n\x1A", "T",
       kOneToFourteen},
      {"title cut at 255, the rest starts field 2", longTitle + "\r\n" + numberLines("\r\n"),
       longTitle.substr(0, 255), kShifted},
      {"255-character title: its line end is not consumed", title255 + "\r\n" + numberLines("\r\n"),
       title255, kShifted},
      {"254-character title ends at its line end", title254 + "\r\n" + numberLines("\r\n"),
       title254, kOneToFourteen},
      {"number field cut at 255 characters",
       "T\r\n" + std::string(255, 'x') + "1\r\n" + numberLines("\r\n", 2), "T", kShifted},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ElementSet> elements = parseElements(c.data);
    // The lines below dereference the optional, so a case that fails to parse has to leave the
    // test here. The cases after it then do not run.
    ASSERT_TRUE(elements.has_value());
    EXPECT_EQ(elements->title, c.title);
    // The comparison is exact: each number read must be the very double that the compiler makes of
    // the expected literal.
    EXPECT_EQ(numbersOf(*elements), c.numbers);
  }
}

TEST(ParseElements, DataEndingTooEarlyFails) {
  struct Case {
    const char* name;
    std::string data;
  };
  // Blanks after "13" do not open a fourteenth number, and an unclosed quote takes the numbers
  // into the title. Ctrl-Z ends the data: standing before 14 it leaves no character for the last
  // field, while after a digit, as in the cases above, it completes the number.
  const Case cases[] = {
      {"empty file", ""},
      {"blanks only", "   "},
      {"title only", "Evento\r\n"},
      {"title without delimiter", "Evento"},
      {"unclosed quoted title", "\"Evento\r\n" + numberLines("\r\n")},
      {"thirteen numbers", "T\r\n" + numberLines("\r\n", 1, 13)},
      {"thirteen numbers and blanks", "T\r\n" + numberLines("\r\n", 1, 12) + "13   "},
      {"Ctrl-Z before the last number", "T\r\n" + numberLines("\r\n", 1, 13) + "\x1A" + "14\r\n"},
      {"Ctrl-Z inside the title", "Eve\x1Anto\r\n" + numberLines("\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parseElements(c.data).has_value());
  }
}

/// Every field of two records, bit for bit.
void expectSameBits(const ElementSet& a, const ElementSet& b) {
  EXPECT_EQ(a.title, b.title);
  std::vector<double> x = numbersOf(a);
  std::vector<double> y = numbersOf(b);
  // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
  // failure here.
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The bytes are compared because == takes -0.0 and 0.0 as equal, and one record below starts
    // with -0.0.
    EXPECT_EQ(std::memcmp(&x[i], &y[i], sizeof x[i]), 0)
        << "field " << i << ": " << x[i] << " " << y[i];
  }
}

// Fields without a number keep the value they get from the empty braces, and numbers past the
// fourteenth are ignored.
ElementSet recordWith(std::string title, std::vector<double> numbers) {
  ElementSet e{};
  e.title = std::move(title);
  double* fields[] = {&e.T0, &e.deltaT, &e.L0, &e.cone, &e.x0, &e.x1,  &e.x2,
                      &e.y0, &e.y1,     &e.y2, &e.d0,   &e.d1, &e.mu0, &e.mu1};
  for (std::size_t i = 0; i < numbers.size() && i < 14; ++i) {
    *fields[i] = numbers[i];
  }
  return e;
}

TEST(FormatElementFile, ReadsBackBitForBit) {
  // Written with 16 digits after the point, its decimal exponent is -290 - 16 = -306, the lowest
  // that the parseNumber tests accept.
  const double kTiny = 1.2345678901234567e-290;
  const double kLargest = std::numeric_limits<double>::max();
  // Large values with few digits need care in the writer: by the parseNumber tests "1e308" reads
  // 0, whereas two digits after the point, as in 1.00e308, bring the decimal exponent down to 306.
  // The titles cover a comma, leading blanks, a quote, no text at all and the longest length that
  // still leaves room for its line end.
  const ElementSet records[] = {
      recordWith("Regulus 2026-04-26", {19, 69.2, 0.2725076, 0, -0.1, 0.5, 1e-6}),
      recordWith("Occ, com virgula", {0.1, 0.2, 0.30000000000000004, 1.0 / 3}),
      recordWith("  brancos no inicio", {-0.0, kTiny, kLargest, -kLargest}),
      recordWith("\"entre aspas", {std::numeric_limits<double>::denorm_min() * 0, 5e-300}),
      recordWith("", {123456789012345678.0, 9.87654321e-7, 1e307, -1e308, 5e307}),
      recordWith("muitos algarismos",
                 {4.9020012550129541e+19, 1.2345678901234567e-5, 1e18, 123456789e10}),
      recordWith(std::string(254, 'x'), {1}),
  };
  for (const ElementSet& e : records) {
    SCOPED_TRACE(e.title);
    std::string text = formatElementFile(e);
    std::optional<ElementSet> back = parseElements(text);
    ASSERT_TRUE(back.has_value()) << text;
    // expectSameBits compares title and numbers together, so for a title that cannot be written
    // only the successful parse is checked.
    if (elementTitleWritable(e.title)) {
      expectSameBits(e, *back);
    }
    // Every line ends in CR LF.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  }
}

TEST(FormatElementFile, WhatTheReaderCannotHoldIsWrittenAsTheReaderSeesIt) {
  // Each double quote comes back as an apostrophe, and CR and LF as one blank each, hence the two
  // blanks before D. Infinity and the two subnormal values come back as 0.
  ElementSet e =
      recordWith("A \"B\", C\r\nD", {std::numeric_limits<double>::infinity(), 1e-320, 4.9e-324});
  EXPECT_FALSE(elementTitleWritable(e.title));
  EXPECT_FALSE(elementValueWritable(e.T0));
  EXPECT_FALSE(elementValueWritable(e.deltaT));
  std::optional<ElementSet> back = parseElements(formatElementFile(e));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->title, "A 'B', C  D");
  EXPECT_EQ(back->T0, 0);
  EXPECT_EQ(back->deltaT, 0);
  EXPECT_EQ(back->L0, 0);
  // The writer has to shorten this title. If all 300 characters went out, the rest would be read
  // as T0 and give 0 instead of 7.
  EXPECT_EQ(parseElements(formatElementFile(recordWith(std::string(300, 'y'), {7})))->T0, 7);
}

TEST(FormatElementFile, BundledEventsReadBackBitForBit) {
  for (const char* name : {"ELN26JAN", "REG26APR", "ANT27FEB", "ELN26NOV", "ALC27AUG"}) {
    SCOPED_TRACE(name);
    ElementSet e = testing::bundledEvent(name);
    std::optional<ElementSet> back = parseElements(formatElementFile(e));
    ASSERT_TRUE(back.has_value());
    // Called without the title condition used above, so the bundled titles must survive the trip
    // as well.
    expectSameBits(e, *back);
  }
}

TEST(ElementFileName, AppendsUpperCasesAndCuts) {
  struct Case {
    std::string typed;
    std::string expected;
  };
  // The limit of 255 applies to the name with its extension: 251 + 4 fits, 252 + 4 loses the final
  // T, and 300 letters leave no room for an extension.
  const Case cases[] = {
      {"eln26jan", "ELN26JAN.DAT"},
      {"dir/Sub name", "DIR/SUB NAME.DAT"},
      {" a ", " A .DAT"},                  // blanks stay
      {"\xC3\xA7x-1", "\xC3\xA7X-1.DAT"},  // only a-z change
      {std::string(251, 'a'), std::string(251, 'A') + ".DAT"},
      {std::string(252, 'a'), std::string(252, 'A') + ".DA"},
      {std::string(300, 'a'), std::string(255, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(elementFileName(c.typed), c.expected);
  }
}

/// A fresh scratch folder that the test works in, removed afterwards.
class ElementFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the change, since the current directory belongs to the whole process and later
    // tests would inherit it.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The scratch folder is left before scratch_ is destroyed, so the process does not stay in a
    // removed directory.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // Only PermissionRefused creates this file. The overload with an error code keeps its absence
    // in the other tests from throwing, and doing it here covers a test that failed halfway.
    std::filesystem::permissions(dir_ / "FECHADO.DAT", std::filesystem::perms::owner_all, ignored);
  }

  // Folders in `path` must exist already. Binary mode stores CR LF as given, and the stream closes
  // on return, so a read that follows sees the whole file.
  void write(const std::string& path, const std::string& data) {
    std::ofstream out(dir_ / path, std::ios::binary);
    out << data;
  }

  // The title goes in unquoted, so it must hold no comma and stay below 255 characters for the
  // numbers to land in their fields.
  static std::string validFile(const std::string& title) {
    return title + "\r\n" + numberLines("\r\n");
  }

  /// The error number of a failed read, after checking that the result
  /// says the same in its three ways and names the file tried.
  static int stopCode(const std::string& typed) {
    ElementFileResult result = readElementFile(typed);
    EXPECT_FALSE(result.elements.has_value()) << typed;
    EXPECT_EQ(elementFileErrorNumber(result.error), result.errorNumber);
    // The name is filled in on failure too, upper-cased and with its extension, whatever stopped
    // the read.
    EXPECT_EQ(result.fileName, elementFileName(typed));
    return result.errorNumber;
  }

  static ElementSet read(const std::string& typed) {
    ElementFileResult result = readElementFile(typed);
    EXPECT_TRUE(result.elements.has_value()) << typed;
    EXPECT_EQ(result.error, ElementFileError::None);
    // After a failed read the caller gets an empty record, so its own comparisons fail instead of
    // dereferencing an empty optional.
    return result.elements.value_or(ElementSet{});
  }

  // Must stay declared before dir_, whose initializer calls it.
  testing::ScratchFolder scratch_{"ocultacoes-elements"};
  std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path previous_;
};

TEST_F(ElementFileOnDisk, ReadsTheUpperCasedName) {
  write("ELN.DAT", validFile("Elnath"));
  ElementSet elements = read("eln");
  EXPECT_EQ(elements.title, "Elnath");
  EXPECT_EQ(numbersOf(elements), kOneToFourteen);
}

TEST_F(ElementFileOnDisk, ErrorNumbers) {
  std::filesystem::create_directory(dir_ / "PASTA.DAT");
  // It has no extension because it stands in for a folder: "arq/eln" becomes ARQ/ELN.DAT, where
  // ARQ is a plain file.
  write("ARQ", "x");
  write("CURTO.DAT", "T\r\n" + numberLines("\r\n", 1, 13));
  write("VAZIO.DAT", "");
  struct Case {
    const char* name;
    const char* typed;
    int error;
  };
  // The part of the path that fails decides the number: a missing last name gives 53, a missing or
  // unsuitable folder before it gives 76.
  const Case cases[] = {
      {"missing file", "nada", 53},
      {"missing directory on the way", "falta/eln", 76},
      {"a file where a directory should be", "arq/eln", 76},
      {"a directory named as the file", "pasta", 75},
      {"ends before the fourteenth number", "curto", 62},
      {"empty file", "vazio", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stopCode(c.typed), c.error);
  }
}

TEST_F(ElementFileOnDisk, PermissionRefused) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permission checks do not apply to root";
  }
  // Written while access is still open, and with valid contents, so that only the permissions can
  // stop the read.
  write("FECHADO.DAT", validFile("T"));
  std::filesystem::permissions(dir_ / "FECHADO.DAT", std::filesystem::perms::none);
  EXPECT_EQ(stopCode("fechado"), 75);
}

TEST_F(ElementFileOnDisk, ResolvesNamesWithoutRegardToCase) {
  std::filesystem::create_directory(dir_ / "sub");
  write("sub/eln.dat", validFile("minusculas"));
  write("Mix.Dat", validFile("misto"));
  // The name looked for is SUB/ELN.DAT, which exists in neither part, so folder and file are each
  // matched to their lower-case form.
  EXPECT_EQ(read("sub/eln").title, "minusculas");
  EXPECT_EQ(read("SUB/ELN").title, "minusculas");
  EXPECT_EQ(read("mix").title, "misto");
  // The exact upper-cased name wins over a case variant.
  write("DUO.DAT", validFile("exato"));
  // Needs a file system that tells case apart; elsewhere this would overwrite DUO.DAT.
  write("duo.dat", validFile("variante"));
  EXPECT_EQ(read("duo").title, "exato");
  // The typed path may be absolute; the mixed-case scratch folder
  // is found from its upper-cased name.
  EXPECT_EQ(read((dir_ / "sub/eln").string()).title, "minusculas");
}

// Neither variant is the exact upper-cased name, so there is no ground to choose and the result is
// that of a missing name. For folders this holds even though only one of the two contains the
// file.
TEST_F(ElementFileOnDisk, TwoCaseVariantsAreNotFound) {
  write("amb.dat", validFile("a"));
  write("Amb.dat", validFile("b"));
  std::filesystem::create_directory(dir_ / "dup");
  std::filesystem::create_directory(dir_ / "Dup");
  write("dup/ELN.DAT", validFile("c"));
  EXPECT_EQ(stopCode("amb"), 53);
  EXPECT_EQ(stopCode("dup/eln"), 76);
}

}  // namespace
}  // namespace ocultacoes
