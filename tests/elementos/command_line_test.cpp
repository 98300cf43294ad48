// The command line of ocultacoes-elementos read in process: the record it
// gives, the summary's format from the table, and the refusals.

#include "support/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "elementos/elementos_command.hpp"

namespace ocultacoes::elementos {
namespace {

// Gives either the options read or, when the run should end right there, the int exit status. The
// tests for accepted lines go through options(), while Refusals takes the int directly.
std::variant<CommandOptions, int> read(const std::vector<std::string>& arguments) {
  return ocultacoes::testing::readCommandLine(readOptions, "ocultacoes-elementos", arguments);
}

// For command lines that must be accepted. A returned status is recorded as a failure, and default
// options are handed back, so the caller's checks go on instead of std::get throwing. The failure
// message uses the first argument, so the list must not be empty.
CommandOptions options(const std::vector<std::string>& arguments) {
  std::variant<CommandOptions, int> r = read(arguments);
  EXPECT_TRUE(std::holds_alternative<CommandOptions>(r)) << arguments.front();
  return std::holds_alternative<CommandOptions>(r) ? std::get<CommandOptions>(r) : CommandOptions{};
}

// 2026-11-03 0 h UT: 59 days before 2027-01-01 0 h UT, JD 2461406.5.
constexpr double kNov3 = 2461406.5 - 59;

// kNov3 is 2461347.5, so a date alone must give 2461348.0, its noon, while T08:40 adds 8.6667/24 =
// 0.3611 of a day. An explicit T00:00 adds nothing, which keeps midnight distinct from a missing
// time.
TEST(ElementosCommandLine, TheRecordOfACatalogueStarOrABody) {
  struct Case {
    std::vector<std::string> arguments;
    double jdUt;
    const char* format;
    const char* output;
  } cases[] = {
      {{"Regulus", "2026-11-03"}, kNov3 + 0.5, "texto", ""},  // a date alone: its noon
      {{"alf Leo", "2026-11-03T08:40", "--formato", "json", "-o", "r.dat"},
       kNov3 + (8 + 40 / 60.0) / 24,
       "json",
       "r.dat"},
      {{"Saturno", "2026-11-03T00:00", "--json", "-o", "S.DAT"}, kNov3, "json", "S.DAT"},
      {{"Regulus", "2026-11-03", "-o", "-"}, kNov3 + 0.5, "texto", "-"},
  };
  // Each row must start with the star or body, since arguments[0] is the expected subject.
  for (const Case& c : cases) {
    CommandOptions o = options(c.arguments);
    EXPECT_EQ(o.subject, c.arguments[0]);
    EXPECT_FALSE(o.givenStar);
    // 1e-9 day is about 0.09 ms, roughly two steps of a double near 2.46 million, so a much
    // tighter bound would fail on rounding alone.
    EXPECT_NEAR(o.jdUt, c.jdUt, 1e-9) << c.arguments[1];
    // Must stop the test on null, because the next check dereferences the pointer.
    ASSERT_NE(o.format, nullptr);
    EXPECT_EQ(o.format->name, c.format);
    EXPECT_EQ(o.outputPath, c.output);
    EXPECT_FALSE(o.deltaTSeconds);
  }
  EXPECT_EQ(options({"Regulus", "2026-11-03", "--delta-t", "+70.5"}).deltaTSeconds, 70.5);
}

TEST(ElementosCommandLine, TheStarOfItsCoordinates) {
  // With --ra and --dec the only positional argument is the instant, so the subject stays empty
  // and the star's data arrive in givenStar.
  CommandOptions o = options({"--ra", "10:08:22.311", "--dec", "+11:58:01.95", "--pm-ra", "-248.73",
                              "--pm-dec", "5.59", "--paralaxe", "41.13", "--vr", "5.9", "--estrela",
                              "HIP \"49669\"", "2026-11-03"});
  ASSERT_TRUE(o.givenStar);
  EXPECT_TRUE(o.subject.empty());
  // Right ascension is typed in hours and kept in degrees: 10:08:22.311 is 10.13953 h, times 15
  // gives 152.09296.
  EXPECT_NEAR(o.givenStar->raDeg, (10 + 8 / 60.0 + 22.311 / 3600) * 15, 1e-12);
  EXPECT_NEAR(o.givenStar->decDeg, 11 + 58 / 60.0 + 1.95 / 3600, 1e-12);
  EXPECT_EQ(o.givenStar->pmRaMasPerYear, -248.73);
  EXPECT_EQ(o.givenStar->pmDecMasPerYear, 5.59);
  EXPECT_EQ(o.givenStar->parallaxMas, 41.13);
  EXPECT_EQ(o.givenStar->radialVelocityKmS, 5.9);
  // Each quote becomes one space, so the name keeps its length: two spaces before the number and
  // one after it.
  EXPECT_EQ(o.givenStar->name, "HIP  49669 ");  // quotes would break the file's title
  // The defaults: a still, distant star named by kDefaultStarName; --nome
  // is the earlier spelling of --estrela.
  CommandOptions still = options({"--ra", "10h", "--dec", "-5", "2026-11-03"});
  ASSERT_TRUE(still.givenStar);
  EXPECT_EQ(still.givenStar->name, kDefaultStarName);
  EXPECT_EQ(still.givenStar->parallaxMas, 0);
  EXPECT_EQ(still.givenStar->pmRaMasPerYear, 0);
  // The -5 has to be taken as the value of --dec, not as another option.
  CommandOptions named = options({"--ra", "10h", "--dec", "-5", "--nome", "X", "2026-11-03"});
  ASSERT_TRUE(named.givenStar);
  EXPECT_EQ(named.givenStar->name, "X");
}

// Refusals arrive in two ways: as an int status from read(), or as a companion::Failure that
// carries the message and status compared in the table.
TEST(ElementosCommandLine, Refusals) {
  // A parse error comes back as the usage status, its message printed.
  EXPECT_EQ(std::get<int>(read({"Regulus", "2026-11-03", "--formato", "xml"})),
            companion::kExitUsage);
  EXPECT_EQ(std::get<int>(read({"Regulus", "2026-11-03", "--bogus"})), companion::kExitUsage);
  // Not an error, yet it also yields a status instead of options, since nothing is left to run.
  EXPECT_EQ(std::get<int>(read({"--version"})), 0);
  struct Case {
    std::vector<std::string> arguments;
    const char* message;  // how it begins
    int status;
  } cases[] = {
      {{}, "dê a ESTRELA e o INSTANTE", companion::kExitUsage},
      {{"Regulus"}, "dê a ESTRELA e o INSTANTE", companion::kExitUsage},
      {{"--ra", "10h", "2026-11-03"}, "--ra e --dec vão juntas", companion::kExitUsage},
      {{"Regulus", "2026-11-03", "--vr", "5"}, "--pm-ra, --pm-dec", companion::kExitUsage},
      {{"--ra", "10h", "--dec", "5", "Regulus", "2026-11-03"},
       "com --ra e --dec, dê só",
       companion::kExitUsage},
      {{"Regulus", "2026-11-03", "-o", "r.txt"}, "-o r.txt: nenhum formato", companion::kExitUsage},
      {{"Regulus", "2026-11-03", "-o", "-", "--formato", "json"},
       "--json e -o -",
       companion::kExitUsage},
      {{"Regulus", "2026-11-03", "--delta-t", "nan"},
       "valor inválido para --delta-t",
       companion::kExitUsage},
      {{"Regulus", "2026-11-03", "--delta-t", "1e5"}, "--delta-t fora de", companion::kExitUsage},
      {{"--ra", "25h", "--dec", "0", "2026-11-03"}, "--ra inválida", companion::kExitUsage},
      {{"--ra", "10h", "--dec", "91", "2026-11-03"}, "--dec inválida", companion::kExitUsage},
      {{"--ra", "10h", "--dec", "0", "--paralaxe", "-1", "2026-11-03"},
       "dados de estrela impossíveis: paralaxe negativa",
       companion::kExitUsage},
      {{"--ra", "10h", "--dec", "0", "--pm-dec", "inf", "2026-11-03"},
       "valor inválido para --pm-dec",
       companion::kExitUsage},
      {{"--ra", "10h", "--dec", "0", "--estrela", std::string(300, 'x'), "2026-11-03"},
       "--estrela longo demais",
       companion::kExitUsage},
      {{"Regulus", "2026-13-03"}, "instante inválido", 1},
  };
  for (const Case& c : cases) {
    std::optional<testing::Refusal> r =
        testing::refusalOf<companion::Failure>(readOptions, "ocultacoes-elementos", c.arguments);
    // Labelled by the message because the first row has no arguments to show. An accepted line
    // must stop here, before r is dereferenced.
    ASSERT_TRUE(r) << c.message;
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the message may vary.
    EXPECT_EQ(r->message.rfind(c.message, 0), 0u) << r->message;
    // Tells misuse of the options from an impossible instant: month 13 is the one row that expects
    // 1 instead of the usage status.
    EXPECT_EQ(r->status, c.status) << c.message;
  }
}

}  // namespace
}  // namespace ocultacoes::elementos
