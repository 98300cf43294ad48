// The command line of ocultacoes-locais read in process: the record it
// gives and the format from the table.

#include "support/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "locais/locais_command.hpp"

namespace ocultacoes::locais {
namespace {

// Runs argument lists through the command's own option reader and checks the result, which is
// either the filled options or an int exit status.
std::variant<CommandOptions, int> read(const std::vector<std::string>& arguments) {
  return ocultacoes::testing::readCommandLine(readOptions, "ocultacoes-locais", arguments);
}

TEST(LocaisCommandLine, TheRecordAndTheFormat) {
  // An explicit --formato wins over the output name, so r.csv with tabela gives Table. Otherwise
  // the extension decides, whatever its case, and without -o the format is CSV.
  struct Case {
    std::vector<std::string> more;
    SiteFormat writer;
  } cases[] = {
      {{}, SiteFormat::Csv},
      {{"-o", "r.JSON"}, SiteFormat::Json},
      {{"-o", "r.txt"}, SiteFormat::Table},
      {{"--formato", "tabela", "-o", "r.csv"}, SiteFormat::Table},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"E.DAT", "-"};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    auto r = read(arguments);
    ASSERT_TRUE(std::holds_alternative<CommandOptions>(r));
    EXPECT_EQ(std::get<CommandOptions>(r).format->writer, c.writer);
  }
  auto r = read({"E.DAT", "-", "--alt-min", "3"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(r));
  EXPECT_EQ(std::get<CommandOptions>(r).minAltitudeDeg, 3);
  EXPECT_EQ(std::get<CommandOptions>(r).sitesPath, "-");
  // A missing sites argument comes back as an exit status, while an output extension with no known
  // format throws.
  EXPECT_EQ(std::get<int>(read({"E.DAT"})), companion::kExitUsage);
  EXPECT_THROW(read({"E.DAT", "-", "-o", "r.xlsx"}), companion::Failure);
}

}  // namespace
}  // namespace ocultacoes::locais
