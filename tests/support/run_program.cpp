/*
 * Runs the built program as a child process fed and read through pipes, and gives tests the means
 * to prepare its folder and compare its output. One poll loop both writes the input and reads the
 * output, so neither side can block the other on a full pipe. Standard error bypasses that loop
 * through a scratch file. The text helpers work on the collected output: free texts are masked
 * first, then the result is compared line by line with a reference.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ocultacoes::testing {

// The folder outlives the call, and links made earlier under the same `tag` stay in it, so each
// set of files needs its own tag. `directory` should be absolute: a relative link target is
// resolved from the scratch folder.
std::string folderWithOnly(const std::string& directory, const std::vector<std::string>& files,
                           const std::string& tag) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ocultacoes-" + tag);
  std::filesystem::create_directories(folder);
  for (const std::string& name : files) {
    std::error_code ignored;  // already there from another test
    std::filesystem::create_symlink(std::filesystem::path(directory) / name, folder / name, ignored);
  }
  return folder.string();
}

std::string sourceDir() {
  return OCULTACOES_SOURCE_DIR;
}

std::vector<std::string> foldersHolding(const std::string& directory, const std::string& marker) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_directory() && std::filesystem::exists(entry.path() / marker)) {
      names.push_back(entry.path().filename().string());
    }
  }
  // The directory iterator promises no order; sorting keeps the list the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// "a-b.c" becomes "a_b_c". Different folders can end up alike ("a-b" and "a_b"), while GoogleTest
// wants parameter names unique within a suite.
std::string testNameFor(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult runProgram(const std::string& directory, const std::string& input, int timeoutSeconds,
                     const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string name = "ocultacoes";
  argv.push_back(name.data());
  // `argv` points into these copies, because execv takes non-const pointers; `args` must not
  // change or go away before the fork.
  std::vector<std::string> args = arguments;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
    throw std::runtime_error("pipe");
  }
  // Standard error goes to a scratch file, read once the program is gone.
  std::string errorsPath = (std::filesystem::temp_directory_path() / "ocultacoes-stderr-XXXXXX").string();
  // mkstemp replaces the X's in place, so from here `errorsPath` names the real file.
  const int errorsFile = ::mkstemp(errorsPath.data());
  if (errorsFile < 0) {
    throw std::runtime_error("mkstemp");
  }
  pid_t pid = ::fork();
  // The child drops the pipe ends it inherited: holding its own copy of `toChild[1]` open, it
  // would never see the end of its input.
  if (pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::dup2(errorsFile, STDERR_FILENO);
    ::close(errorsFile);
    ::close(toChild[0]);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::close(fromChild[1]);
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(OCULTACOES_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  ::signal(SIGPIPE, SIG_IGN);
  ::fcntl(toChild[1], F_SETFL, O_NONBLOCK);

  std::string output;
  std::size_t written = 0;
  bool inputOpen = true;
  // With nothing to write, closing at once gives the program its end of input; otherwise the loop
  // closes the pipe after the last byte.
  if (input.empty()) {
    ::close(toChild[1]);
    inputOpen = false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool killed = false;
  while (true) {
    // Rebuilt on each turn, since the second entry exists only while input is open; `fds[1]` may
    // be read only after testing `inputOpen`.
    std::vector<pollfd> fds{{fromChild[0], POLLIN, 0}};
    if (inputOpen) {
      fds.push_back({toChild[1], POLLOUT, 0});
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(left));
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      // The pipe end is non-blocking, so a long input goes out in pieces and `written` marks where
      // to resume. SIGPIPE is ignored, so a program that has stopped reading makes this return -1
      // instead of killing the test; the rest of the input is then dropped and output is still
      // collected.
      ssize_t n = ::write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      }
      if (n < 0 || written == input.size()) {
        ::close(toChild[1]);
        inputOpen = false;
      }
    }
    // A hang-up counts as readable because output may still be waiting in the pipe; the read that
    // returns 0 ends the loop.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[65536];
      ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (inputOpen) {
    ::close(toChild[1]);
  }
  ::close(fromChild[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(errorsFile);
  std::string errors = readFile(errorsPath);
  std::filesystem::remove(errorsPath);
  // A run that reached the deadline reports 137 (128 + 9) whatever `code` says, as the program may
  // have exited just before the kill.
  return {output, killed ? 128 + SIGKILL : code, errors};
}

// "Error 12 no such file" becomes "Error 12 *", while "Error reading" has no digits after the
// sixth character and stays whole. The credit line is masked only when nothing but form feeds
// precede it.
std::string maskFreeTexts(const std::string& output) {
  std::istringstream lines(output);
  std::string masked;
  std::string line;
  const std::string credit = "     Autor: ";
  while (std::getline(lines, line)) {
    // The credit line may follow a form feed.
    std::size_t at = line.find(credit);
    if (at != std::string::npos && line.find_first_not_of('\f') == at) {
      line = line.substr(0, at + credit.size()) + "*";
    } else if (line.rfind("Error ", 0) == 0) {
      std::size_t end = 6;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
        ++end;
      }
      if (end > 6) {
        line = line.substr(0, end) + " *";
      }
    }
    masked += line;
    // getline meets the end of the text only on a last line without a newline, so a missing final
    // newline stays missing.
    if (!lines.eof()) {
      masked += '\n';
    }
  }
  return masked;
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) {
    return {};
  }
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string le;
  std::string la;
  for (int number = 1;; ++number) {
    bool moreE = static_cast<bool>(std::getline(e, le));
    bool moreA = static_cast<bool>(std::getline(a, la));
    if (!moreE && !moreA) {
      // Reached for "a\n" against "a": getline gives the same lines for both, though the strings
      // differ.
      return "outputs differ only in their last line end";
    }
    if (!moreE || !moreA || le != la) {
      return "line " + std::to_string(number) + "\n  expected: [" + (moreE ? le : "<end>") +
             "]\n  actual:   [" + (moreA ? la : "<end>") + "]";
    }
  }
}

}  // namespace ocultacoes::testing
