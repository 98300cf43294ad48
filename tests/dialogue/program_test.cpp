#include "dialogue/program.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/memory_console.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/texts.hpp"
#include "support/files.hpp"

// Whole dialogues on a scripted console: a cleared screen shows as a form
// feed and each answer is echoed after its prompt.

namespace ocultacoes {
namespace {

// The credit line is free after "     Autor: "; every other text is written
// out here as the dialogue shows it.
const std::string kCredit(texts::kCreditLine);

const std::string kOpening = "\f\n     CIRCUNSTANCIAS LOCAIS DE OCULTACOES PELA LUA\n\n" + kCredit +
                             "\n\n     Nome do arquivo? ";

// A shadow axis along y = 2 moving east: D = (x1 y0 - y1 x0)/sqrt(x1^2 + y1^2)
// = (1*2 - 0*0)/1 = 2 Earth radii, beyond 1.27, so it misses the Earth.
const std::string kMissFile =
    "Evento sem ocultacao\r\n0\r\n69\r\n0.27\r\n0\r\n0\r\n1\r\n0\r\n2\r\n0\r\n0\r\n20\r\n0\r\n"
    "200\r\n15\r\n";

// One case for those elements: heading, minimum distance and verdict, then
// the empty line before the closing question.
const std::string kMissCase = "\f     CIRCUNSTANCIAS LOCAIS DE OCULTACOES PELA LUA\n" + kCredit +
                              "\n\n     Evento sem ocultacao\n"
                              "     Dist Min eixo sombra centro da Terra= 2.000 Req. terrestres\n"
                              "      Nao ocorre ocultacao desde nenhum ponto da Terra\n"
                              "\n";
const std::string kClosingPrompt = "           Outro caso (S ou N)? ";

/// Runs in a fresh scratch folder holding the elements files.
class ProgramDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    write("MISS.DAT", kMissFile);
    write("CURTO.DAT",
          "Curto\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n");
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  void write(const std::string& name, const std::string& data) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << data;
  }

  struct Run {
    std::string output;
    int status;
  };
  static Run run(const std::string& input) {
    MemoryConsole console(input);
    int status = 0;
    try {
      runProgram(console);
    } catch (const ProgramStop& stop) {
      status = endWithStop(console, stop);
    }
    return {console.output(), status};
  }

  testing::ScratchFolder scratch_{"ocultacoes-program"};
  std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path previous_;
};

TEST_F(ProgramDialogue, CreditLineBeginsWithAuthor) {
  EXPECT_EQ(kCredit.substr(0, 12), "     Autor: ");
}

TEST_F(ProgramDialogue, ClosingQuestionAnswers) {
  struct Case {
    const char* answer;
    bool continues;
  };
  const Case cases[] = {
      {"S", true},  {"s", true}, {" S", true},  {"S,x", true},
      {"N", false}, {"", false}, {"S ", false}, {"Sim", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.answer + "]");
    Run result = run(std::string("miss\n") + c.answer + "\nN\n");
    std::string expected = kOpening + "miss\n" + kMissCase + kClosingPrompt + c.answer + "\n";
    if (c.continues) {
      expected += kMissCase + kClosingPrompt + "N\n";
    }
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(ProgramDialogue, EndOfInput) {
  {
    SCOPED_TRACE("at the file prompt");
    Run result = run("");
    EXPECT_EQ(result.output, kOpening + "\n");
    EXPECT_EQ(result.status, 0);
  }
  {
    SCOPED_TRACE("at the closing question");
    Run result = run("miss\n");
    EXPECT_EQ(result.output, kOpening + "miss\n" + kMissCase + kClosingPrompt + "\n");
    EXPECT_EQ(result.status, 0);
  }
  {
    SCOPED_TRACE("a last answer without line end still counts");
    Run result = run("miss\ns");
    EXPECT_EQ(result.output, kOpening + "miss\n" + kMissCase + kClosingPrompt + "s\n" + kMissCase +
                                 kClosingPrompt + "\n");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(ProgramDialogue, ElementFileErrorsStopAfterTheFilePrompt) {
  struct Case {
    const char* typed;
    int error;
  };
  const Case cases[] = {{"nada", 53}, {"curto", 62}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Run result = run(std::string(c.typed) + "\nS\n");
    // The answer's line, one empty line, then "Error N" and a free text.
    std::string head = kOpening + c.typed + "\n\nError " + std::to_string(c.error);
    ASSERT_EQ(result.output.substr(0, head.size()), head);
    std::string rest = result.output.substr(head.size());
    EXPECT_TRUE(rest == "\n" || (rest.front() == ' ' && rest.find('\n') == rest.size() - 1))
        << rest;
    EXPECT_EQ(result.status, c.error);
  }
}

}  // namespace
}  // namespace ocultacoes
