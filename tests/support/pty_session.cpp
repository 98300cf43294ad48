/*
 * Runs the program under test on a pseudo-terminal and plays its user: keys go in at the master
 * side, and what the program writes is gathered in output_. Output is read only inside pump, so
 * every wait is a loop that checks its condition, pumps for a while and checks again until a
 * deadline. renderScreen replays collected bytes into lines of text. This process keeps its own
 * slave descriptor open for the whole session, and running_ guards pid_ once waitForEnd has
 * collected the process.
 */
#include "support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "support/process.hpp"

namespace ocultacoes::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// How long a lone Esc is left alone before the next key.
constexpr int kAfterEscapeMs = 200;

// Every name ends in '>', so none is the start of another and the order of the entries does not
// matter to keyAt.
const std::pair<std::string_view, std::string_view> kKeys[] = {
    {"<bs>", "\x08"},      {"<del>", "\x7f"},    {"<esc>", "\x1b"},        {"<cr>", "\r"},
    {"<tab>", "\t"},       {"<left>", "\x1b[D"}, {"<left-ss3>", "\x1bOD"}, {"<up>", "\x1b[A"},
    {"<right>", "\x1b[C"}, {"<home>", "\x1b[H"}, {"<delete>", "\x1b[3~"},  {"<f1>", "\x1bOP"},
    {"<c-c>", "\x03"},     {"<c-z>", "\x1a"},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

/// The length of the key name at the start of `keys` and its bytes, or 0.
std::size_t keyAt(std::string_view keys, std::string& bytes) {
  for (const auto& [name, value] : kKeys) {
    if (keys.substr(0, name.size()) == name) {
      bytes = value;
      return name.size();
    }
  }
  // Any other byte is written as two hexadecimal digits: "<x1b>" gives 1 * 16 + 11 = 27.
  if (keys.size() >= 5 && keys[0] == '<' && keys[1] == 'x' && keys[4] == '>' &&
      hexDigit(keys[2]) >= 0 && hexDigit(keys[3]) >= 0) {
    bytes = std::string(1, static_cast<char>(hexDigit(keys[2]) * 16 + hexDigit(keys[3])));
    return 5;
  }
  return 0;
}

// Never negative, because poll takes a negative timeout as waiting for ever. Less than a whole
// millisecond counts as 0.
int millisecondsLeft(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void setCloseOnExec(int fd) {
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

// A '<' that starts no known key is typed as it stands, so "a<b" gives those same three bytes.
std::string keyBytes(std::string_view keys) {
  std::string bytes;
  std::size_t i = 0;
  while (i < keys.size()) {
    std::string key;
    std::size_t used = keys[i] == '<' ? keyAt(keys.substr(i), key) : 0;
    if (used == 0) {
      bytes += keys[i++];
    } else {
      bytes += key;
      i += used;
    }
  }
  return bytes;
}

// The cursor can be below the last line held, after a newline or a cleared screen.
std::string Screen::cursorLine() const {
  return row < lines.size() ? lines[row] : std::string();
}

bool Screen::contains(std::string_view line) const {
  for (const std::string& l : lines) {
    if (l == line) {
      return true;
    }
  }
  return false;
}

// Replays the output byte by byte: "ab", two backspaces and "X" leave "Xb". Rows and columns grow
// as needed, without wrapping or scrolling at the terminal's size, and each byte of a multibyte
// character takes a column.
Screen renderScreen(std::string_view output) {
  Screen s;
  auto put = [&s](char c) {
    if (s.lines.size() <= s.row) {
      s.lines.resize(s.row + 1);
    }
    std::string& line = s.lines[s.row];
    if (line.size() <= s.column) {
      line.resize(s.column + 1, ' ');
    }
    line[s.column++] = c;
  };
  std::size_t i = 0;
  while (i < output.size()) {
    char c = output[i++];
    if (c == '\r') {
      s.column = 0;
    } else if (c == '\n') {
      // Only the row changes; going back to column 0 takes a carriage return of its own.
      ++s.row;
    } else if (c == '\b') {
      s.column = s.column > 0 ? s.column - 1 : 0;
    } else if (c == '\x1b' && i < output.size() && output[i] == '[') {
      std::size_t start = ++i;
      while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7e)) {
        ++i;
      }
      // The output so far may stop in the middle of a sequence; the screen is then what came
      // before it.
      if (i == output.size()) {
        break;
      }
      std::string_view parameters = output.substr(start, i - start);
      char final = output[i++];
      if (final == 'H' && parameters.empty()) {
        s.row = 0;
        s.column = 0;
      } else if (final == 'J' && parameters == "2") {
        s.lines.clear();
      } else if (final == 'K' && s.row < s.lines.size() && s.lines[s.row].size() > s.column) {
        s.lines[s.row].resize(s.column);
      }
    } else if (static_cast<unsigned char>(c) >= 32 && c != '\x7f') {
      put(c);
    }
  }
  // For a line of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  for (std::string& line : s.lines) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  return s;
}

PtySession::PtySession(const std::string& directory, TerminalRole role) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // A copy of the master inherited by another program would keep the terminal alive after hangUp
  // closes this one.
  setCloseOnExec(master_);
  setCloseOnExec(slave_);
  termios settings{};
  ::tcgetattr(slave_, &settings);
  settings.c_cc[VMIN] = 3;
  settings.c_cc[VTIME] = 7;
  ::tcsetattr(slave_, TCSANOW, &settings);
  ::tcgetattr(slave_, &initial_);

  // The slave becomes standard input, output and error in a new session;
  // with the controlling role it is also the session's terminal.
  void (*inChild)() = role == TerminalRole::Controlling
                          ? [] {
                              ::setsid();
                              ::ioctl(STDIN_FILENO, TIOCSCTTY, 0);
                            }
                          : [] { ::setsid(); };
  // slave_ stays open here after the start, so the terminal and its settings outlive the program.
  pid_ =
      startProcess({OCULTACOES_BINARY}, {.directory = directory}, slave_, slave_, slave_, inChild);
  running_ = true;
}

PtySession::~PtySession() {
  // Once waitForEnd has collected the process, its number may belong to another one and must not
  // be signalled.
  if (running_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) {
    ::close(master_);
  }
  ::close(slave_);
}

void PtySession::typeBytes(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    ssize_t wrote = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      throw std::runtime_error("cannot write to the terminal");
    }
    done += static_cast<std::size_t>(wrote);
  }
}

// Sends the keys in pieces that end after each "<esc>": "x<esc>[" sends x and Esc, waits, then
// sends "[". Without the pause the program could take Esc and "[" for the start of one key
// sequence.
void PtySession::type(std::string_view keys) {
  constexpr std::string_view kLoneEscape = "<esc>";
  while (!keys.empty()) {
    std::size_t at = keys.find(kLoneEscape);
    std::size_t end = at == std::string_view::npos ? keys.size() : at + kLoneEscape.size();
    typeBytes(keyBytes(keys.substr(0, end)));
    if (at != std::string_view::npos) {
      pump(kAfterEscapeMs, true);
    }
    keys.remove_prefix(end);
  }
}

// Collects output until the first quiet moment after some has come, or for the whole time if
// asked. With the master closed it still waits, so that the loops calling it do not spin.
void PtySession::pump(int timeoutMs, bool wholeTime) {
  if (master_ < 0) {
    ::poll(nullptr, 0, timeoutMs);
    return;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool gotSome = false;
  while (true) {
    // Once something came, take only what is there already, unless the
    // whole time is to be waited out.
    int wait = (wholeTime || !gotSome) ? millisecondsLeft(deadline) : 0;
    pollfd fd{master_, POLLIN, 0};
    int ready = ::poll(&fd, 1, wait);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
        gotSome = true;
        continue;
      }
    }
    // A wait that timed out goes round once more and finds `wait` at 0; a hang-up or a failed read
    // returns at once.
    if (ready != 0 || wait == 0) {
      return;
    }
  }
}

// A match moves searchFrom_ past it, so the next call finds only later text. A miss leaves it in
// place, and text split between two reads is still found.
bool PtySession::waitForText(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    std::size_t at = output_.find(text, searchFrom_);
    if (at != std::string::npos) {
      searchFrom_ = at + text.size();
      return true;
    }
    if (millisecondsLeft(deadline) == 0) {
      return false;
    }
    pump(millisecondsLeft(deadline));
  }
}

bool PtySession::waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Asked before the clock is looked at, so it is tried at least once even with a timeout of 0.
    if (ready(screen())) {
      return true;
    }
    if (millisecondsLeft(deadline) == 0) {
      return false;
    }
    pump(millisecondsLeft(deadline));
  }
}

// Gives the end only once: after that running_ is false and the answer is nullopt, the same as
// when the time runs out.
std::optional<RunEnd> PtySession::waitForEnd(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running_) {
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      running_ = false;
      // What it wrote before ending is still in the terminal.
      pump(0);
      RunEnd end;
      if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
      }
      return end;
    }
    if (millisecondsLeft(deadline) == 0) {
      return std::nullopt;
    }
    // The program's end does not wake poll while slave_ is open here, so waitpid is asked again at
    // least about every 10 ms.
    pump(std::min(10, millisecondsLeft(deadline)));
  }
  return std::nullopt;
}

bool PtySession::waitForStop(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running_) {
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (got == pid_ && WIFSTOPPED(status)) {
      return true;
    }
    if (millisecondsLeft(deadline) == 0) {
      return false;
    }
    pump(std::min(10, millisecondsLeft(deadline)));
  }
  return false;
}

void PtySession::sendSignal(int signal) const {
  if (running_) {
    ::kill(pid_, signal);
  }
}

// Closing the master hangs up the terminal. The -1 then makes typeBytes send nothing and pump
// merely wait.
void PtySession::hangUp() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

std::optional<termios> PtySession::settings() const {
  termios now{};
  if (::tcgetattr(slave_, &now) != 0) {
    return std::nullopt;
  }
  return now;
}

// Empty when the flags and control characters agree; line speeds are not compared. Values are in
// octal: 8 against 1 reads "expected 010, got 01".
std::string settingsDifference(const termios& expected, const termios& actual) {
  std::string difference;
  auto compare = [&difference](const char* name, unsigned long e, unsigned long a) {
    if (e != a) {
      char line[128];
      std::snprintf(line, sizeof line, "%s: expected %#lo, got %#lo\n", name, e, a);
      difference += line;
    }
  };
  compare("c_iflag", expected.c_iflag, actual.c_iflag);
  compare("c_oflag", expected.c_oflag, actual.c_oflag);
  compare("c_cflag", expected.c_cflag, actual.c_cflag);
  compare("c_lflag", expected.c_lflag, actual.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    std::string name = "c_cc[" + std::to_string(i) + "]";
    compare(name.c_str(), expected.c_cc[i], actual.c_cc[i]);
  }
  return difference;
}

}  // namespace ocultacoes::testing
