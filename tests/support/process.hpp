#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace ocultacoes::testing {

/// What one run of a command gave.
struct RunResult {
  std::string out;  // everything written on standard output
  std::string err;  // everything written on standard error
  int status = -1;  // exit status, or 128 + signal (128 + SIGKILL when the time ran out)
  long peakKb = 0;  // the peak resident memory seen while it ran (VmHWM), KiB
};

/// Where and how a command runs.
struct RunOptions {
  std::string directory{};  // its working folder; empty: this process's
  /// Variables set for the run; an empty value removes the variable.
  std::map<std::string, std::string> environment{};
  int timeoutSeconds = 120;  // then it is killed
};

/// Starts `argv` (argv[0] the program's path) in a child process with `in`,
/// `out` and `err` as its standard input, output and error (-1: /dev/null),
/// every other descriptor closed, in the folder and with the environment of
/// `options`. `inChild`, when given, runs in the child just before the
/// program starts (a new session, a controlling terminal). A child that
/// cannot start the program ends with status 127.
pid_t startProcess(const std::vector<std::string>& argv, const RunOptions& options, int in, int out,
                   int err, void (*inChild)() = nullptr);

/// Everything that can still be read from `fd` (blocking) until its end; the
/// descriptor is closed then.
std::string readToEnd(int fd);

/// The exit status of a status from waitpid, or 128 + the signal that ended it.
int exitStatus(int waitStatus);

/// Runs `argv` (argv[0] the program's path) with `input` on standard input
/// (a pipe, closed once written) and collects its standard output and error
/// and its peak memory. The run ends when the program does: what a process
/// it left behind still writes is not waited for.
RunResult runCommand(const std::vector<std::string>& argv, const std::string& input = {},
                     const RunOptions& options = {});

}  // namespace ocultacoes::testing
