// The command line of ocultacoes-eventos read in process: the record it
// gives, the format from the table, and the refusals.

#include "support/command_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "companion/iso_time.hpp"
#include "eventos/eventos_command.hpp"

namespace ocultacoes::eventos {
namespace {

// Yields the options or an exit status. std::get on the alternative not held throws, so a wrong
// outcome fails the test.
std::variant<CommandOptions, int> read(const std::vector<std::string>& arguments) {
  return ocultacoes::testing::readCommandLine(readOptions, "ocultacoes-eventos", arguments);
}

// A complete, valid command line. Tests copy it and append their own options, so what they observe
// comes from the addition alone.
const std::vector<std::string> kSpan = {"--local", "-23.55,-46.63,760", "--de", "2027-01-01",
                                        "--ate",   "2027-02-01T12:00"};

TEST(EventosCommandLine, TheRecordOfASearch) {
  std::vector<std::string> arguments = kSpan;
  arguments.insert(arguments.end(), {"--alt-min", "5", "--sol-max", "-6", "--nome", "SP"});
  auto read0 = read(arguments);
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(read0));
  const CommandOptions& o = std::get<CommandOptions>(read0);
  EXPECT_EQ(o.format->name, "tabela");  // standard output: the first format
  EXPECT_EQ(o.outputPath, "-");
  // Julian days begin at noon, so 0 h UT falls on a half; the end is 31.5 days later, at noon on 1
  // February, hence the whole number 2461438.0.
  EXPECT_EQ(o.search.fromJdUt, 2461406.5);  // 2027-01-01 0 h UT
  EXPECT_EQ(o.search.toJdUt, 2461438.0);
  ASSERT_EQ(o.search.sites.size(), 1u);
  EXPECT_EQ(o.search.sites[0].name, "SP");
  EXPECT_EQ(o.search.sites[0].longitudeEast, -46.63);
  EXPECT_EQ(o.search.filter.minStarAltitude, 5);
  EXPECT_EQ(o.search.filter.maxSunAltitude, -6);
  EXPECT_FALSE(o.search.magnitudeLimit);
  // Without a task count on the command line, the search gets one task per processor.
  EXPECT_EQ(o.search.tasks, companion::processorCount());
}

TEST(EventosCommandLine, TheFormatFromTheTable) {
  // The extension is matched whatever its case, --formato wins over the extension (csv into
  // a.txt), and a name without one falls back to the table.
  struct Case {
    std::vector<std::string> more;
    const char* format;
    bool summaryOnStandardError;
  } cases[] = {
      {{"-o", "a.ics"}, "ics", true},
      {{"-o", "a.HTM"}, "html", true},
      {{"-o", "a.json"}, "json", false},
      {{"--formato", "csv", "-o", "a.txt"}, "csv", true},
      {{"-o", "sem-extensao"}, "tabela", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = kSpan;
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    auto r = read(arguments);
    ASSERT_TRUE(std::holds_alternative<CommandOptions>(r)) << c.format;
    const EventFormat& f = *std::get<CommandOptions>(r).format;
    EXPECT_EQ(f.name, c.format);
    EXPECT_EQ(f.summaryOnStandardError, c.summaryOnStandardError) << c.format;
  }
}

TEST(EventosCommandLine, RefusalsGiveTheUsageStatus) {
  // Parse errors come back as a status; values read and refused throw.
  EXPECT_EQ(std::get<int>(read({"--de", "2027-01-01", "--ate", "2027-02-01"})),
            companion::kExitUsage);  // no site
  // The end of the span is missing here, while the site is given.
  EXPECT_EQ(std::get<int>(read({"--local", "0,0", "--de", "2027-01-01"})), companion::kExitUsage);
  std::vector<std::vector<std::string>> thrown = {
      {"-o", "a.png"},
      {"--fuso", "Marte/Olympus"},
  };
  // The span itself is good, so the appended option is what gets refused; the status is compared
  // too, as Failure can carry others.
  for (const auto& more : thrown) {
    std::vector<std::string> arguments = kSpan;
    arguments.insert(arguments.end(), more.begin(), more.end());
    try {
      read(arguments);
      ADD_FAILURE() << more[0];
    } catch (const companion::Failure& e) {
      EXPECT_EQ(e.status, companion::kExitUsage) << more[0];
    }
  }
  // Only the exception type is checked: a reversed span is not a usage error, and the built
  // command's test expects status 1 for it.
  EXPECT_THROW(read({"--local", "0,0", "--de", "2027-02-01", "--ate", "2027-01-01"}),
               companion::Failure);
}

}  // namespace
}  // namespace ocultacoes::eventos
