// Hostile inputs run end to end through the built program: damaged or odd
// elements files, numbers at the edges of the range of a double, degenerate
// elements, extreme sites and answers full of control bytes. Each must end
// of its own with a sound report, one of the program's messages or its error
// line and status: never a crash, a hang, or "nan" or "inf" on the screen.
//
// Each folder holds the elements file(s), answers.in and expect.txt, whose
// lines are "status N", "require TEXT" (TEXT must appear in the output),
// "forbid TEXT" (it must not), "same-as FILE" (the output must be exactly
// that of a run with the answers in FILE) and "#" comments. Large inputs are
// made at run time instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"
#include "support/transcripts.hpp"

namespace ocultacoes::testing {
namespace {

namespace fs = std::filesystem;

/// A hang guard, not a speed limit: the program needs milliseconds, and a
/// run still going after this long is stopped and counted as a hang. How
/// fast the runs are is the benchmarks' business.
constexpr int kKillSeconds = 60;

RunResult hostileRun(const std::string& directory, const std::string& input) {
  return runCommand({OCULTACOES_BINARY}, input,
                    {.directory = directory, .timeoutSeconds = kKillSeconds});
}

/// What every hostile run must keep: an end of its own, and no number that is
/// not finite on the screen (the formatter would show NAN or INF).
void expectSound(const RunResult& run) {
  EXPECT_NE(run.status, 128 + SIGKILL) << "the run did not end within " << kKillSeconds << " s";
  std::string lower = run.out;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_EQ(lower.find("nan"), std::string::npos) << run.out;
  EXPECT_EQ(lower.find("inf"), std::string::npos) << run.out;
}

std::string hostileDir() {
  return sourceDir() + "/tests/hostile";
}

std::vector<std::string> caseFolders() {
  return foldersHolding(hostileDir(), "expect.txt");
}

class Hostile : public ::testing::TestWithParam<std::string> {};

TEST_P(Hostile, EndsSoundlyWithTheExpectedOutcome) {
  std::string folder = hostileDir() + "/" + GetParam();
  RunResult run = hostileRun(folder, readText(folder + "/answers.in"));
  expectSound(run);
  const std::string& output = run.out;

  std::istringstream expect(readText(folder + "/expect.txt"));
  std::string line;
  bool statusGiven = false;
  while (std::getline(expect, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string text = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "status") {
      statusGiven = true;
      EXPECT_EQ(run.status, std::stoi(text));
    } else if (key == "require") {
      EXPECT_NE(output.find(text), std::string::npos) << "missing [" << text << "] in\n" << output;
    } else if (key == "forbid") {
      EXPECT_EQ(output.find(text), std::string::npos) << "unwanted [" << text << "] in\n" << output;
    } else if (key == "same-as") {
      RunResult clean = runCommand({OCULTACOES_BINARY}, readText(folder + "/" + text),
                                   {.directory = folder, .timeoutSeconds = kKillSeconds});
      std::string difference = firstDifference(clean.out, output);
      EXPECT_TRUE(difference.empty()) << difference;
    } else {
      ADD_FAILURE() << "unknown line in expect.txt: " << line;
    }
  }
  EXPECT_TRUE(statusGiven) << "expect.txt gives no status";
}

INSTANTIATE_TEST_SUITE_P(Corpus, Hostile, ::testing::ValuesIn(caseFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return testNameFor(info.param);
                         });

/// The fourteen numbers of a real event, one to a line.
const std::string kNumbers =
    "2.0\r\n68.899\r\n0.2725076\r\n0.0\r\n0.0741327084\r\n0.6161416943\r\n0.000012123492\r\n"
    "-0.4278193288\r\n0.0228571769\r\n0.000021019487\r\n28.6296706344\r\n0.000000441836\r\n"
    "49.7377530049\r\n15.0410678231\r\n";

TEST(HostileLarge, TitleOfTenThousandCharactersIsCutAndTheRestReadAsNumbers) {
  // 255 characters make the title; the next 14 fields of 255 characters
  // each come from the rest of the title (no delimiter is consumed), all
  // of them 0, so x1 = y1 = 0 and (x0, y0) = (0, 0): both limits exist.
  ScratchFolder folder("ocultacoes-hostile");
  std::string file = "\"";
  file.append(10000, 'T');
  file += "\"\r\n";
  writeText(folder.file("LONG.DAT"), file + kNumbers);
  RunResult run = hostileRun(folder.path(), "long\n");
  expectSound(run);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n     " + std::string(255, 'T') + "\n"), std::string::npos);
  EXPECT_NE(run.out.find("Terra= 0.000 Req. terrestres\n"), std::string::npos);
  EXPECT_NE(run.out.find("     Existem ambos limites"), std::string::npos);
}

TEST(HostileLarge, ElementsFileWithATenMegabyteLine) {
  ScratchFolder folder("ocultacoes-hostile");
  writeText(folder.file("WIDE.DAT"), std::string(10 << 20, '7') + "\r\n" + kNumbers);
  RunResult run = hostileRun(folder.path(), "wide\nN\n");
  expectSound(run);
  EXPECT_EQ(run.status, 0);
  // The title is 255 sevens; every number field is 255 digits long, so 0.
  EXPECT_NE(run.out.find("\n     " + std::string(255, '7') + "\n"), std::string::npos);
  EXPECT_NE(run.out.find("Terra= 0.000 Req. terrestres\n"), std::string::npos);
}

TEST(HostileLarge, AnswerOfTenMegabytes) {
  // The file name keeps its first 255 characters; ".DAT" no longer fits.
  ScratchFolder folder("ocultacoes-hostile");
  RunResult run = hostileRun(folder.path(), std::string(10 << 20, 'a') + "\n");
  expectSound(run);
  EXPECT_EQ(run.status, 53);
  EXPECT_NE(run.out.find("\nError 53 "), std::string::npos);
}

TEST(HostileLarge, InputThatEndsAtEveryPromptInTurn) {
  // A session through both kinds of case; cut after each answer, the run
  // ends quietly right after the next prompt, with exactly what the whole
  // session had shown up to it.
  std::string folder = sourceDir() + "/tests/transcripts/ant27feb-graze-and-limits";
  std::string answers = readText(folder + "/answers.in");
  RunResult whole = runCommand({OCULTACOES_BINARY}, answers,
                               {.directory = folder, .timeoutSeconds = kKillSeconds});
  ASSERT_EQ(whole.status, 0);

  std::size_t cut = 0;
  std::size_t prompt = 0;
  int prompts = 0;
  while (true) {
    prompt = whole.out.find("? ", prompt);
    if (prompt == std::string::npos) {
      break;
    }
    prompt += 2;
    ++prompts;
    RunResult run = hostileRun(folder, answers.substr(0, cut));
    expectSound(run);
    EXPECT_EQ(run.status, 0) << "input cut after " << cut << " bytes";
    EXPECT_EQ(run.out, whole.out.substr(0, prompt) + "\n") << "input cut after " << cut << " bytes";
    std::size_t lineEnd = answers.find('\n', cut);
    if (lineEnd == std::string::npos) {
      break;
    }
    cut = lineEnd + 1;
  }
  // One prompt for each answer line.
  EXPECT_EQ(prompts, std::count(answers.begin(), answers.end(), '\n'));
}

}  // namespace
}  // namespace ocultacoes::testing
