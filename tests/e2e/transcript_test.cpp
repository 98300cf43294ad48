// Whole scripted sessions of the built program against reference transcripts
// made independently of this code base (see transcripts/README.md).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.hpp"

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
  RunResult run = runProgram(folder, readFile(folder + "/answers.in"));
  std::string expected = readFile(folder + "/expected.out");
  int expectedStatus = std::stoi(readFile(folder + "/expected.status"));

  std::string difference = firstDifference(expected, maskFreeTexts(run.output));
  EXPECT_TRUE(difference.empty()) << difference;
  EXPECT_EQ(run.status, expectedStatus);
}

INSTANTIATE_TEST_SUITE_P(Reference, Transcript, ::testing::ValuesIn(transcriptFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return testNameFor(info.param);
                         });

}  // namespace
}  // namespace ocultacoes::testing
