#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace ocultacoes::testing {

namespace {

// The peak resident memory of a running process since its exec (VmHWM), KiB;
// 0 once it has ended.
long peakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::atol(line.c_str() + 6);
    }
  }
  return 0;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

pid_t startProcess(const std::vector<std::string>& argv, const RunOptions& options, int in, int out,
                   int err, void (*inChild)()) {
  // Everything the child needs is made before the fork.
  std::vector<char*> args;
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork");
  }
  if (pid != 0) {
    return pid;
  }
  const int null = ::open("/dev/null", O_RDWR);
  const int ends[] = {in, out, err};
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(ends[fd] >= 0 ? ends[fd] : null, fd) < 0) {
      ::_exit(127);
    }
  }
  ::close_range(3, ~0U, 0);
  if (inChild != nullptr) {
    inChild();
  }
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    ::_exit(127);
  }
  for (const auto& [name, value] : options.environment) {
    if (value.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ::execv(args[0], args.data());
  ::_exit(127);
}

std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (!(got < 0 && errno == EINTR)) {
      break;  // the end, or EIO once a terminal's other side has closed
    }
  }
  ::close(fd);
  return text;
}

int exitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

RunResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                     const RunOptions& options) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = startProcess(argv, options, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  for (int fd : {in[1], out[0], err[0]}) {
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  int& toChild = in[1];
  if (input.empty()) {
    closeIfOpen(toChild);
  }
  RunResult result;
  std::size_t written = 0;
  char buffer[65536];
  // Reads what is waiting on `fd` into `into`, and closes `fd` at its end.
  auto drain = [&buffer](int& fd, std::string& into) {
    while (fd >= 0) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        return;
      } else if (!(n < 0 && errno == EINTR)) {
        closeIfOpen(fd);
      }
    }
  };
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  int status = 0;
  bool ended = false;
  while (!ended) {
    // VmHWM only grows within one program: the last sample is its peak
    // (the first ones may still be the forked copy of this process).
    if (long kb = peakResidentKb(pid); kb > 0) {
      result.peakKb = kb;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
    }
    std::vector<pollfd> fds;
    for (int fd : {out[0], err[0]}) {
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    if (toChild >= 0) fds.push_back({toChild, POLLOUT, 0});
    ::poll(fds.data(), fds.size(), 200);
    if (toChild >= 0) {
      ssize_t n = ::write(toChild, input.data() + written,
                          std::min<std::size_t>(input.size() - written, sizeof buffer));
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        closeIfOpen(toChild);
      }
    }
    drain(out[0], result.out);
    drain(err[0], result.err);
    // Both outputs closed with nothing left to give it, or the program gone
    // (a process it started may keep them open): what it wrote is in the
    // pipes already.
    if (out[0] < 0 && err[0] < 0 && toChild < 0) {
      ::waitpid(pid, &status, 0);
      ended = true;
    } else if (::waitpid(pid, &status, WNOHANG) == pid) {
      drain(out[0], result.out);
      drain(err[0], result.err);
      ended = true;
    }
  }
  closeIfOpen(toChild);
  closeIfOpen(out[0]);
  closeIfOpen(err[0]);
  result.status = exitStatus(status);
  return result;
}

}  // namespace ocultacoes::testing
