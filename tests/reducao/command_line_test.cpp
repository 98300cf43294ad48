// The command line of ocultacoes-reducao read in process: the record it
// gives, the format from the table, and the refusals.

#include "support/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "reducao/reducao.hpp"

namespace ocultacoes::reducao {
namespace {

// Yields the parsed options, or an exit status when the run would end at the command line; a
// Failure thrown for a bad value is caught through refusalOf instead.
std::variant<CommandOptions, int> read(const std::vector<std::string>& arguments) {
  return ocultacoes::testing::readCommandLine(readOptions, "ocultacoes-reducao", arguments);
}

// An explicit --formato wins over the output's extension, which is matched whatever its case
// (r.JSON gives json); with no extension or no -o the format is tabela.
TEST(ReducaoCommandLine, TheRecordAndTheFormat) {
  struct Case {
    std::vector<std::string> arguments;
    const char* format;
  } cases[] = {
      {{"t.csv"}, "tabela"},
      {{"-", "-o", "r.JSON"}, "json"},
      {{"t.csv", "-o", "pasta/r.csv"}, "csv"},
      {{"t.csv", "-o", "r.txt", "--formato", "json"}, "json"},
      {{"t.csv", "-o", "sem-extensao"}, "tabela"},
  };
  for (const Case& c : cases) {
    auto r = read(c.arguments);
    // Must be fatal: std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<CommandOptions>(r)) << c.format;
    const CommandOptions& o = std::get<CommandOptions>(r);
    EXPECT_EQ(o.format->name, c.format);
    EXPECT_EQ(o.input, c.arguments[0]);
  }
  // The signed +69.5 must be read as the value of --delta-t, and with no -o the output stays "-".
  auto r = read({"t.csv", "--delta-t", "+69.5", "--locais", "equipe.csv", "--aplicar-equacao",
                 "--sobrescrever", "--efemerides", "/efe"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(r));
  const CommandOptions& o = std::get<CommandOptions>(r);
  EXPECT_EQ(o.output, "-");
  EXPECT_EQ(o.deltaTSeconds, 69.5);
  EXPECT_EQ(o.sites, "equipe.csv");
  EXPECT_TRUE(o.subtractPersonalEquation);
  EXPECT_TRUE(o.overwrite);
  EXPECT_EQ(o.ephemerisDirectory, "/efe");
  auto plain = read({"t.csv"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(plain));
  // Leaving out --delta-t must be distinguishable from giving a number, so the field tests false
  // here.
  EXPECT_FALSE(std::get<CommandOptions>(plain).deltaTSeconds);
  EXPECT_FALSE(std::get<CommandOptions>(plain).subtractPersonalEquation);
}

TEST(ReducaoCommandLine, Refusals) {
  // Parse errors come back as the usage status, their message printed.
  EXPECT_EQ(std::get<int>(read({})), companion::kExitUsage);
  EXPECT_EQ(std::get<int>(read({"t.csv", "--formato", "xml"})), companion::kExitUsage);
  EXPECT_EQ(std::get<int>(read({"t.csv", "--bogus"})), companion::kExitUsage);
  // The int alternative is not only for errors: --version also ends the run, with success.
  EXPECT_EQ(std::get<int>(read({"--version"})), 0);
  struct Case {
    std::vector<std::string> arguments;
    const char* message;  // how it begins
  } cases[] = {
      {{"t.csv", "--delta-t", "nan"}, "valor inválido para --delta-t: nan\nUse --help"},
      {{"t.csv", "--delta-t", "86400.5"}, "valor inválido para --delta-t"},
      {{"t.csv", "--delta-t", "69 s"}, "valor inválido para --delta-t"},
      {{"t.csv", "-o", "r.png"}, "-o r.png: nenhum formato tem a extensão .png"},
  };
  // Each value is well formed as an argument but refused for its content: nan, half a second over
  // a day's 86400, a number with trailing text, an extension no format has.
  for (const Case& c : cases) {
    std::optional<testing::Refusal> r =
        testing::refusalOf<companion::Failure>(readOptions, "ocultacoes-reducao", c.arguments);
    ASSERT_TRUE(r) << c.message;
    // rfind from position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(r->message.rfind(c.message, 0), 0u) << r->message;
    EXPECT_EQ(r->status, companion::kExitUsage) << c.message;
  }
}

}  // namespace
}  // namespace ocultacoes::reducao
