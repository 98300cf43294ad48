/*
 * Checks console input at three levels: parsing a finished line into numbers or text, reading
 * whole lines from a scripted byte source, and the LineEditor state behind a single line. The
 * parsing and scripted tests are tables of cases, each run under SCOPED_TRACE so that a failure
 * names its row. Scripted input is pulled byte by byte through a callback until no line is left.
 * The editor test feeds bytes directly and looks at the echo as well as the answer, which the
 * scripted tests do not see.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/line_editor.hpp"

namespace ocultacoes {
namespace {

TEST(TakeNumberFields, ThreeNumbers) {
  struct Case {
    const char* line;
    std::vector<double> expected;
  };
  // A number ends where the next character cannot continue it, and one separator is then passed:
  // "10,,30" has an empty middle field, read as 0, while "1.5.3 4" splits into 1.5, 0.3 and 4.
  const Case cases[] = {
      {"10 20 30", {10, 20, 30}},
      {"10,20,30", {10, 20, 30}},
      {"10 , 20 , 30", {10, 20, 30}},
      {"  10   20 30  ", {10, 20, 30}},
      {"10", {10, 0, 0}},
      {"-23 30", {-23, 30, 0}},
      {"", {0, 0, 0}},
      {"10 x 30", {10, 0, 0}},  // the position does not move past x
      {"abc", {0, 0, 0}},
      {"1,5,0", {1, 5, 0}},  // the comma is never a decimal separator
      {"10,,30", {10, 0, 30}},
      {"10 20 30 40", {10, 20, 30}},
      {"1E 2 3", {0, 2, 3}},  // exponent letter without digits: 0, the letter used
      {"- 5 6", {0, 5, 6}},   // a lone sign is passed over
      {"1.5.3 4", {1.5, 0.3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Compares length as well as values: three numbers come back even for an empty line, with
    // zeros for the missing ones.
    EXPECT_EQ(takeNumberFields(c.line, 3), c.expected);
  }
}

TEST(TakeNumberFields, OneNumber) {
  struct Case {
    const char* line;
    double expected;
  };
  const Case cases[] = {
      {"1.5e1", 15},  {"-1.0", -1}, {"12abc", 12}, {"   ", 0},
      {"palavra", 0}, {"1,5", 1},   {"", 0},       {"  -23.5 ", -23.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The braces make a vector with this one value; parentheses would ask for that many elements.
    EXPECT_EQ(takeNumberFields(c.line, 1), std::vector<double>{c.expected});
  }
}

TEST(TakeTextField, Rules) {
  struct Case {
    const char* line;
    const char* expected;
  };
  // Leading spaces go but trailing ones stay. An unquoted field ends at a comma; a quoted one
  // keeps its commas and drops what follows the closing quote, or runs to the end of the line if
  // there is none.
  const Case cases[] = {
      {"  Recife", "Recife"},
      {"Sao Paulo  ", "Sao Paulo  "},
      {"S ", "S "},
      {"S,N", "S"},
      {" ,x", ""},
      {"\"Rio, RJ\"", "Rio, RJ"},
      {"  \"a,b\" resto", "a,b"},
      {"\"sem fim, aberto", "sem fim, aberto"},
      {"\"\"", ""},
      {"", ""},
      {"    ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(takeTextField(c.line), c.expected);
  }
}

/// Every answer that scripted input gives, in order, until it has none.
std::vector<std::string> scriptedAnswers(const std::string& input) {
  std::size_t pos = 0;
  // The cast keeps bytes above 0x7F positive, 0xC3 being 195, so that none can be mistaken for -1,
  // the end of the input.
  auto next = [&]() { return pos < input.size() ? static_cast<unsigned char>(input[pos++]) : -1; };
  // Lives outside the loop because a CR LF pair can fall across two calls: the line ends at the
  // CR, and the LF after it must not give an empty answer.
  bool pendingCr = false;
  std::vector<std::string> answers;
  while (std::optional<std::string> line = readScriptedLine(next, pendingCr)) {
    answers.push_back(*line);
    // A guard against looping for good: an answer uses up at least one byte, apart from a possible
    // last one at the end of the input.
    if (answers.size() > input.size() + 1) {
      ADD_FAILURE() << "no end of input";
      break;
    }
  }
  return answers;
}

TEST(ReadScriptedLine, EditingAndLineEnds) {
  using Answers = std::vector<std::string>;
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because the last case holds a zero byte; its length of
    // 11 is given explicitly for the same reason.
    std::string input;
    Answers expected;
  };
  // Some literals are split after a hex escape because the escape would otherwise take in
  // following letters such as d or c as further hex digits.
  const Case cases[] = {
      {"plain line", "abc\n", {"abc"}},
      {"255 characters at most", std::string(300, 'a') + "\n", {std::string(255, 'a')}},
      {"backspace after the limit removes a kept one",
       std::string(256, 'a') + "\bb\n",
       {std::string(254, 'a') + "b"}},
      {"backspace 0x08",
       "abc\x08"
       "d\n",
       {"abd"}},
      {"DEL 0x7F",
       "abc\x7F"
       "d\n",
       {"abd"}},
      {"backspace on empty changes nothing", "\b\b\x7Fx\n", {"x"}},
      {"Esc clears", "abc\x1B\n", {""}},
      {"Esc then new characters", "abc\x1Bxy\n", {"xy"}},
      {"Esc Esc then a character",
       "ab\x1B\x1B"
       "c\n",
       {"c"}},
      {"lone Esc at the end of the input clears", "abc\x1B", {""}},
      {"ESC [ D is backspace", "abc\x1B[D\n", {"ab"}},
      {"ESC O D is backspace", "abc\x1BOD\n", {"ab"}},
      {"ESC [ 1 ; 5 D ignored", "abc\x1B[1;5D\n", {"abc"}},
      {"ESC [ A ignored", "abc\x1B[A\n", {"abc"}},
      {"ESC [ 3 ~ ignored, typing goes on", "ab\x1B[3~c\n", {"abc"}},
      {"ESC O A ignored",
       "ab\x1BO"
       "Ac\n",
       {"abc"}},
      {"line end inside a CSI sequence", "ab\x1B[1\nxy\n", {"ab", "xy"}},
      {"line end inside an SS3 sequence", "ab\x1BO\ncd\n", {"ab", "cd"}},
      {"LF, CR and CR LF line ends", "a\nb\rc\r\nd\n", {"a", "b", "c", "d"}},
      {"CR LF then an empty line", "a\r\n\r\nb\n", {"a", "", "b"}},
      {"CR CR is two line ends", "a\r\rb\n", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb\n", {"a", "", "b"}},
      {"last line without line end", "a\nlast", {"a", "last"}},
      {"CR at the end of the input", "a\r", {"a"}},
      {"CR LF at the end of the input", "a\r\n", {"a"}},
      {"no input", "", {}},
      {"control bytes and non-ASCII ignored",
       std::string("a\tb\x01"
                   "c\0d\xC3\xA7"
                   "e\n",
                   11),
       {"abcde"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scriptedAnswers(c.input), c.expected);
  }
}

TEST(LineEditor, EchoShowsOnlyTheEdits) {
  LineEditor editor;
  for (int i = 0; i < 255; ++i) {
    EXPECT_FALSE(editor.feed('a'));
  }
  // Taking the echo also empties it, so the later checks see just what was added since.
  EXPECT_EQ(editor.takeEcho(), std::string(255, 'a'));
  // The 256th character is neither taken nor shown.
  EXPECT_FALSE(editor.feed('b'));
  EXPECT_EQ(editor.takeEcho(), "");
  // Removes the last kept 'a', not the refused 'b', which leaves 254 characters.
  EXPECT_FALSE(editor.feed(kBackspace));
  EXPECT_EQ(editor.takeEcho(), kRubOut);
  EXPECT_EQ(editor.answer(), std::string(254, 'a'));

  LineEditor empty;
  EXPECT_FALSE(empty.feed(kBackspace));
  EXPECT_EQ(empty.takeEcho(), "");

  LineEditor cleared;
  for (unsigned char byte : std::string("xy")) {
    cleared.feed(byte);
  }
  // Discards the echo of "xy", so that the check below sees the rub-outs alone.
  cleared.takeEcho();
  // Esc cannot clear at once, since it may be the first byte of a key sequence such as ESC [ D.
  // The editor waits until another byte comes or the caller reports that none did.
  EXPECT_FALSE(cleared.feed(kEscape));
  EXPECT_TRUE(cleared.awaitingEscapeFollower());
  cleared.escapeTimedOut();
  EXPECT_FALSE(cleared.awaitingEscapeFollower());
  EXPECT_EQ(cleared.answer(), "");
  // One rub-out for each of the two characters cleared.
  EXPECT_EQ(cleared.takeEcho(), std::string(kRubOut) + std::string(kRubOut));
  EXPECT_TRUE(cleared.feed('\r'));
}

}  // namespace
}  // namespace ocultacoes
