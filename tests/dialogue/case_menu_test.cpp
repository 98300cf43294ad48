// The case menu of each class of path: what it shows, what it accepts.
#include "dialogue/case_menu.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/memory_console.hpp"

namespace ocultacoes {
namespace {

struct MenuCase {
  const char* name;
  // A minus sign takes the place of the blank after the equals sign: 1.12 shows as "= 1.120" and
  // -0.94 as "=-0.940".
  double D;
  PathClass path;
  // One answer to a line: the last is the accepted one, those before it are refused.
  std::string input;
  CaseMode accepted;
  std::string screen;
};

// Five blanks lead here and six in the one-sided prompts; the comparison is exact, so they count.
const std::string kBothPrompt = "     Opcoes: 0 (Contatos); -1 (Limite S), 1 (Limite N)? ";
const std::string kSouthPrompt = "      Opcoes: 0 (Contatos); -1 (Limite S)? ";
const std::string kNorthPrompt = "      Opcoes: 0 (Contatos); 1 (Limite N)? ";
const std::string kSouthMessage = "      So existe o limite Sul da faixa de totalidade\n";
const std::string kNorthMessage = "      So existe o limite Norte da faixa de totalidade\n";
const std::string kBothMessage = "     Existem ambos limites para a faixa de totalidade\n";

// Built at start-up from the strings above, which must stay defined before it. A refusal in the
// southern and both classes repeats only the prompt, while the northern class repeats message,
// blank line and prompt: -1, 0.5 and 1.00 give three of each.
const MenuCase kMenus[] = {
    {"southern refuses 1, 2 and -2, prompt alone", 1.12, PathClass::SouthernOnly, "1\n2\n-2\n-1\n",
     CaseMode::SouthernLimit,
     "     Dist Min eixo sombra centro da Terra= 1.120 Req. terrestres\n" + kSouthMessage + "\n" +
         kSouthPrompt + "1\n" + kSouthPrompt + "2\n" + kSouthPrompt + "-2\n" + kSouthPrompt +
         "-1\n"},
    {"northern refuses -1 and 0.5 with message, blank line and prompt", -0.94,
     PathClass::NorthernOnly, "-1\n0.5\n1.00\n", CaseMode::NorthernLimit,
     "     Dist Min eixo sombra centro da Terra=-0.940 Req. terrestres\n" + kNorthMessage + "\n" +
         kNorthPrompt + "-1\n" + kNorthMessage + "\n" + kNorthPrompt + "0.5\n" + kNorthMessage +
         "\n" + kNorthPrompt + "1.00\n"},
    {"both refuses 0.5, 2, -2, takes -1.0", -0.2, PathClass::BothLimits, "0.5\n2\n-2\n-1.0\n",
     CaseMode::SouthernLimit,
     "     Dist Min eixo sombra centro da Terra=-0.200 Req. terrestres\n" + kBothMessage + "\n" +
         kBothPrompt + "0.5\n" + kBothPrompt + "2\n" + kBothPrompt + "-2\n" + kBothPrompt +
         "-1.0\n"},
    {"both takes 1.00", 0.1, PathClass::BothLimits, "1.00\n", CaseMode::NorthernLimit,
     "     Dist Min eixo sombra centro da Terra= 0.100 Req. terrestres\n" + kBothMessage + "\n" +
         kBothPrompt + "1.00\n"},
    {"both takes 0", 0.1, PathClass::BothLimits, "0\n", CaseMode::Contacts,
     "     Dist Min eixo sombra centro da Terra= 0.100 Req. terrestres\n" + kBothMessage + "\n" +
         kBothPrompt + "0\n"},
    {"both: empty line is contacts", 0.1, PathClass::BothLimits, "\n", CaseMode::Contacts,
     "     Dist Min eixo sombra centro da Terra= 0.100 Req. terrestres\n" + kBothMessage + "\n" +
         kBothPrompt + "\n"},
    {"southern: empty line is contacts", 1.12, PathClass::SouthernOnly, "\n", CaseMode::Contacts,
     "     Dist Min eixo sombra centro da Terra= 1.120 Req. terrestres\n" + kSouthMessage + "\n" +
         kSouthPrompt + "\n"},
    {"northern: empty line is contacts", -0.94, PathClass::NorthernOnly, "\n", CaseMode::Contacts,
     "     Dist Min eixo sombra centro da Terra=-0.940 Req. terrestres\n" + kNorthMessage + "\n" +
         kNorthPrompt + "\n"},
};

// Answers are judged by value, so 1.00 counts as 1 and -1.0 as -1; an empty line gives Contacts,
// as 0 does.
TEST(AskCaseMode, AcceptsOnlyTheOffersOfItsClass) {
  for (const MenuCase& c : kMenus) {
    SCOPED_TRACE(c.name);
    MemoryConsole console(c.input);
    std::optional<CaseMode> mode = askCaseMode(console, {c.D, c.path});
    // Fatal, because dereferencing an empty optional on the next line would be undefined.
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(*mode, c.accepted);
    EXPECT_EQ(console.output(), c.screen);
  }
}

// An answer is waiting in the input, yet the screen ends at the verdict with no prompt or echo,
// and the empty optional reports that no case was chosen.
TEST(AskCaseMode, NoOccultationAsksNothing) {
  MemoryConsole console("1\n");
  EXPECT_FALSE(askCaseMode(console, {-1.32, PathClass::NoOccultation}).has_value());
  EXPECT_EQ(console.output(),
            "     Dist Min eixo sombra centro da Terra=-1.320 Req. terrestres\n"
            "      Nao ocorre ocultacao desde nenhum ponto da Terra\n");
}

}  // namespace
}  // namespace ocultacoes
