/*
 * Runs a built command as a child process, collecting its output, exit status and peak memory, and
 * turns CSV text and the bundled event files into values a test can compare. Input is fed and both
 * outputs are drained in one poll loop, so a full pipe on one side cannot stall the other. The
 * checks here are non-fatal: a helper that fails one records it and still returns a value.
 */
#include "support/command_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "companion/iso_time.hpp"
#include "companion/sites_csv.hpp"
#include "companion/event_input.hpp"

namespace ocultacoes::testing {

namespace {

// The peak resident memory of a running process since its exec (VmHWM), KiB;
// 0 once it has ended.
long peakResidentKb(pid_t pid) {
  // Once the process is reaped this file cannot be opened, and a zombie's has no VmHWM line; both
  // fall through to 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      // Skips the six characters of the label; atol passes over the blanks and stops at the unit.
      return std::atol(line.c_str() + 6);
    }
  }
  return 0;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                         int timeoutSeconds) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe";
    return {"", "", -1, 0};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The originals must go after the dup2 calls: a child still holding the write end of its own
    // input would never see it end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers and stream flushes copied from
    // the test process.
    _exit(127);
  }
  // With the parent's copies of the child's ends closed, its reads reach end of file when the
  // child's side closes.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a child that has already ended then returns an error instead of killing the tests.
  // The setting stays for the whole process.
  signal(SIGPIPE, SIG_IGN);
  // A write larger than the room in the pipe returns short instead of blocking while the child
  // waits for its output to be read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  CommandResult result{"", "", -1, 0};
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen) {
    // VmHWM only grows within one program: the last sample is its peak
    // (the first ones may still be the forked copy of this process).
    if (long kb = peakResidentKb(pid); kb > 0) {
      result.maxRssKb = kb;
    }
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({out[0], POLLIN, 0});
    if (errOpen) fds.push_back({err[0], POLLIN, 0});
    if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
    // Tested on every pass; poll waits at most 200 ms, so a silent child overruns the limit only
    // slightly. Output read so far is kept, and the child is still reaped below.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds.data(), fds.size(), 200) <= 0) {
      continue;
    }
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in[1]) {
        ssize_t n = write(in[1], input.data() + written,
                          std::min<std::size_t>(input.size() - written, 65536));
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      // A hang-up without POLLIN also comes here, and the read of 0 bytes then marks that stream
      // closed.
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n <= 0) {
        (p.fd == out[0] ? outOpen : errOpen) = false;
      } else {
        (p.fd == out[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed at the deadline gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::size_t CsvTable::column(const std::string& name) const {
  auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << "no column " << name;
  return at == header.end() ? 0 : static_cast<std::size_t>(at - header.begin());
}

CsvTable parseCsv(const std::string& text) {
  CsvTable table;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    bool ok = true;
    std::vector<std::string> fields = companion::splitCsvRecord(line, &ok);
    EXPECT_TRUE(ok) << line;
    if (first) {
      table.header = fields;
      first = false;
    } else {
      EXPECT_EQ(fields.size(), table.header.size()) << line;
      table.rows.push_back(fields);
    }
  }
  return table;
}

double utHours(const std::string& text, const std::string& elementsPath) {
  if (text.find('T') == std::string::npos) {
    return std::stod(text);
  }
  // The day comes from the event file, so hours run on past midnight: 06:00 on the following day
  // gives 30.
  companion::EventInput event = companion::readEventInput(elementsPath, "");
  std::optional<double> jd = companion::parseIsoInstant(text);
  EXPECT_TRUE(jd && event.day) << text;
  return jd && event.day ? (*jd - companion::julianDay(*event.day)) * 24 : 0;
}

std::string sourcePath(const std::string& relative) {
  return std::string(OCULTACOES_SOURCE_DIR) + "/" + relative;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> referencedEvents() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath("examples"))) {
    std::string file = entry.path().filename().string();
    if (file.size() > 4 && file.substr(file.size() - 4) == ".DAT") {
      std::string name = file.substr(0, file.size() - 4);
      if (std::filesystem::exists(sourcePath("tests/reference/" + name + ".ref.tsv"))) {
        names.push_back(name);
      }
    }
  }
  // Directory order is unspecified; sorting keeps the order of the events the same from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ocultacoes::testing
