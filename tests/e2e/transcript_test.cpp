// Whole scripted sessions of the built program against reference transcripts
// made independently of this code base (see transcripts/README.md).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/process.hpp"
#include "support/transcripts.hpp"

namespace ocultacoes::testing {
namespace {

/// Session folders, relative to tests/: the independent reference
/// transcripts and this code base's own hand-written sessions.
std::vector<std::string> transcriptFolders() {
  std::vector<std::string> names;
  for (const char* root : {"transcripts", "e2e/sessions"}) {
    for (const std::string& name : foldersHolding(sourceDir() + "/tests/" + root, "answers.in")) {
      names.push_back(std::string(root) + "/" + name);
    }
  }
  return names;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesReferenceByteForByte) {
  std::string folder = sourceDir() + "/tests/" + GetParam();
  RunResult run = runCommand({OCULTACOES_BINARY}, readText(folder + "/answers.in"),
                             {.directory = folder, .timeoutSeconds = 10});
  std::string expected = readText(folder + "/expected.out");
  int expectedStatus = std::stoi(readText(folder + "/expected.status"));

  std::string difference = firstDifference(expected, maskFreeTexts(run.out));
  EXPECT_TRUE(difference.empty()) << difference;
  EXPECT_EQ(run.status, expectedStatus);
}

INSTANTIATE_TEST_SUITE_P(Reference, Transcript, ::testing::ValuesIn(transcriptFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return testNameFor(info.param);
                         });

}  // namespace
}  // namespace ocultacoes::testing

namespace ocultacoes::testing {
namespace {

TEST(CommandLine, HelpVersionAndAnythingElse) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string starts;
    std::string errors;  // the one line on standard error
  } cases[] = {
      {{"--help"}, 0, "Uso: ocultacoes [-h | --help | -V | --version]\n", ""},
      {{"-h"}, 0, "Uso: ocultacoes [-h | --help | -V | --version]\n", ""},
      {{"--version"}, 0, "ocultacoes " OCULTACOES_VERSION "\n", ""},
      {{"-V"}, 0, "ocultacoes " OCULTACOES_VERSION "\n", ""},
      {{"-x"}, 2, "", "ocultacoes: argumento nao reconhecido: -x (use --help)\n"},
      // The argument refused is the one that cannot stand there.
      {{"--help", "--version"},
       2,
       "",
       "ocultacoes: argumento nao reconhecido: --version (use --help)\n"},
      {{"--version", "extra"},
       2,
       "",
       "ocultacoes: argumento nao reconhecido: extra (use --help)\n"},
      {{"ELN26JAN", "--help"},
       2,
       "",
       "ocultacoes: argumento nao reconhecido: ELN26JAN (use --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    // With an answer waiting on the input, which only the dialogue would read.
    std::vector<std::string> argv{OCULTACOES_BINARY};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    RunResult run = runCommand(argv, "eln26jan\n",
                               {.directory = sourceDir() + "/examples", .timeoutSeconds = 10});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts);
    if (c.status != 0) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.errors);
  }
}

}  // namespace
}  // namespace ocultacoes::testing
