#pragma once

#include <string>
#include <vector>

namespace ocultacoes::testing {

/// What one run of the built program gave.
struct RunResult {
  std::string output;  // everything written on standard output
  int status;          // exit status, or 128 + signal
  std::string errors;  // everything written on standard error
};

/// Runs the built program in `directory` with `input` on standard input
/// (a pipe, not a terminal) and collects its standard output. The run is
/// killed after `timeoutSeconds`, which shows as status 128 + SIGKILL.
/// `arguments` go on its command line.
RunResult runProgram(const std::string& directory, const std::string& input,
                     int timeoutSeconds = 10, const std::vector<std::string>& arguments = {});

/// Replaces the free tails of the credit line and of the error line with
/// "*", as the reference transcripts have them.
std::string maskFreeTexts(const std::string& output);

/// Empty when equal; otherwise the first differing line of both.
std::string firstDifference(const std::string& expected, const std::string& actual);

/// The names of the folders directly under `directory` that hold a file
/// named `marker`, sorted.
std::vector<std::string> foldersHolding(const std::string& directory, const std::string& marker);

/// A GTest parameter name for a folder name: every character that is not a
/// letter or digit becomes '_'.
std::string testNameFor(std::string name);

/// A scratch folder (under the temporary directory, named by `tag`) holding
/// links to only the `files` of `directory`: the ephemeris files a test
/// names, whatever else is installed beside them.
std::string folderWithOnly(const std::string& directory, const std::vector<std::string>& files,
                           const std::string& tag);

/// The folder of the sources, and the built program.
std::string sourceDir();
std::string readFile(const std::string& path);

}  // namespace ocultacoes::testing
