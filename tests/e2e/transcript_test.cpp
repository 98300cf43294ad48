// Whole scripted sessions of the built program against reference transcripts
// made independently of this code base (see transcripts/README.md).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.hpp"

namespace ocultacoes::testing {
namespace {

namespace fs = std::filesystem;

/// Session folders, relative to tests/: the independent reference
/// transcripts and this code base's own hand-written sessions.
std::vector<std::string> transcriptFolders() {
  std::vector<std::string> names;
  for (const char* root : {"transcripts", "e2e/sessions"}) {
    for (const auto& entry : fs::directory_iterator(sourceDir() + "/tests/" + root)) {
      if (entry.is_directory() && fs::exists(entry.path() / "answers.in")) {
        names.push_back(std::string(root) + "/" + entry.path().filename().string());
      }
    }
  }
  std::sort(names.begin(), names.end());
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
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
}  // namespace ocultacoes::testing
