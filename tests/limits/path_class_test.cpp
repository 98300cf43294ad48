// The minimum distance of the shadow axis from the Earth's centre, its
// class, and the case menu.

#include "limits/path_class.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialogue/memory_console.hpp"

namespace ocultacoes {
namespace {

ElementSet axis(double x0, double x1, double y0, double y1) {
  ElementSet e{};
  e.x0 = x0;
  e.x1 = x1;
  e.y0 = y0;
  e.y1 = y1;
  return e;
}

struct ClassCase {
  double x0, x1, y0, y1;
  double D;  // (x1 y0 - y1 x0)/sqrt(x1^2 + y1^2), python3
  PathClass path;
};

const ClassCase kClasses[] = {
    {0.4, 0.3, 0.2, 0.4, -0.20000000000000007, PathClass::BothLimits},
    {0.5, 0.55, -0.9, 0.05, -0.9415717588421928, PathClass::NorthernOnly},
    {-0.2, 0.6, 1.1, 0.1, 1.1179131136764298, PathClass::SouthernOnly},
    {0.2, 0.6, -1.3, 0.1, -1.3151918984428586, PathClass::NoOccultation},
    // Motion due east at unit rate: D = y0 exactly.
    {0.3, 1, 1.27, 0, 1.27, PathClass::SouthernOnly},
    {0.3, 1, -1.27, 0, -1.27, PathClass::NorthernOnly},
    {0.3, 1, std::nextafter(1.27, 2.0), 0, std::nextafter(1.27, 2.0), PathClass::NoOccultation},
    {0.3, 1, std::nextafter(-1.27, -2.0), 0, std::nextafter(-1.27, -2.0), PathClass::NoOccultation},
    {0.3, 1, 0.725, 0, 0.725, PathClass::SouthernOnly},
    {0.3, 1, -0.725, 0, -0.725, PathClass::NorthernOnly},
    {0.3, 1, std::nextafter(0.725, 0.0), 0, std::nextafter(0.725, 0.0), PathClass::BothLimits},
    {0.3, 1, std::nextafter(-0.725, 0.0), 0, std::nextafter(-0.725, 0.0), PathClass::BothLimits},
    {0.3, 1, 0, 0, 0, PathClass::BothLimits},
};

TEST(ClassifyPath, DistanceAndClass) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(::testing::Message()
                 << "x0 " << c.x0 << " x1 " << c.x1 << " y0 " << c.y0 << " y1 " << c.y1);
    ElementSet e = axis(c.x0, c.x1, c.y0, c.y1);
    PathClassification result = classifyPath(e);
    EXPECT_NEAR(result.D, c.D, 1e-15);
    EXPECT_EQ(result.path, c.path);
    // The quadratic terms do not enter.
    e.x2 = 0.7;
    e.y2 = -3;
    PathClassification curved = classifyPath(e);
    EXPECT_EQ(curved.D, result.D);
    EXPECT_EQ(curved.path, result.path);
  }
}

TEST(ClassifyPath, AxisAtRestIsFinite) {
  PathClassification result = classifyPath(axis(0.3, 0, 0.4, 0));
  EXPECT_TRUE(std::isfinite(result.D));
  EXPECT_NEAR(result.D, 0.5, 1e-15);
  EXPECT_EQ(result.path, PathClass::BothLimits);
}

struct MenuCase {
  const char* name;
  double D;
  PathClass path;
  std::string input;
  CaseMode accepted;
  std::string screen;
};

const std::string kBothPrompt = "     Opcoes: 0 (Contatos); -1 (Limite S), 1 (Limite N)? ";
const std::string kSouthPrompt = "      Opcoes: 0 (Contatos); -1 (Limite S)? ";
const std::string kNorthPrompt = "      Opcoes: 0 (Contatos); 1 (Limite N)? ";
const std::string kSouthMessage = "      So existe o limite Sul da faixa de totalidade\n";
const std::string kNorthMessage = "      So existe o limite Norte da faixa de totalidade\n";
const std::string kBothMessage = "     Existem ambos limites para a faixa de totalidade\n";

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

TEST(AskCaseMode, AcceptsOnlyTheOffersOfItsClass) {
  for (const MenuCase& c : kMenus) {
    SCOPED_TRACE(c.name);
    MemoryConsole console(c.input);
    std::optional<CaseMode> mode = askCaseMode(console, {c.D, c.path});
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(*mode, c.accepted);
    EXPECT_EQ(console.output(), c.screen);
  }
}

TEST(AskCaseMode, NoOccultationAsksNothing) {
  MemoryConsole console("1\n");
  EXPECT_FALSE(askCaseMode(console, {-1.32, PathClass::NoOccultation}).has_value());
  EXPECT_EQ(console.output(),
            "     Dist Min eixo sombra centro da Terra=-1.320 Req. terrestres\n"
            "      Nao ocorre ocultacao desde nenhum ponto da Terra\n");
}

}  // namespace
}  // namespace ocultacoes
