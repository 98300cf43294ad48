#include "console/terminal_console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/line_editor.hpp"

namespace ocultacoes {
namespace {

/// How long an Esc waits for the rest of an escape sequence, milliseconds.
/// A terminal sends a sequence in one burst; a person cannot type that fast.
constexpr int kEscapeWaitMs = 100;
constexpr std::size_t kOutputBufferLimit = 1 << 16;

// The terminal's own settings, restored on every way out. Plain globals,
// since the signal handlers must reach them.
termios gSavedSettings{};
termios gRawSettings{};
volatile std::sig_atomic_t gRawActive = 0;

void restoreTerminal() {
  if (gRawActive != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedSettings);
    gRawActive = 0;
  }
}

extern "C" void restoreAtExit() {
  restoreTerminal();
}

/// SIGINT, SIGTERM, SIGHUP: put the terminal back, then end as the signal
/// would have ended the program.
extern "C" void onFatalSignal(int signal) {
  restoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

/// Ctrl-Z: the terminal goes back to the shell as it was, and into raw mode
/// again when the program continues.
extern "C" void onStop(int /*signal*/) {
  int saved = errno;
  bool wasRaw = gRawActive != 0;
  restoreTerminal();
  std::signal(SIGTSTP, SIG_DFL);
  // The handler runs with SIGTSTP blocked: unblock it, or the raise below
  // stays pending until the handler returns, is taken by the handler again,
  // and so on without end.
  sigset_t stop;
  ::sigemptyset(&stop);
  ::sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);
  // Execution resumes here after SIGCONT.
  std::signal(SIGTSTP, onStop);
  if (wasRaw && ::tcsetattr(STDIN_FILENO, TCSANOW, &gRawSettings) == 0) {
    gRawActive = 1;
  }
  errno = saved;
}

void enterRawMode() {
  if (::tcgetattr(STDIN_FILENO, &gSavedSettings) != 0) {
    return;
  }
  gRawSettings = gSavedSettings;
  // Keys arrive one by one and are not echoed; the editor echoes them.
  gRawSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  // Ctrl-S and Ctrl-Q are keys like any other, not flow control.
  gRawSettings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // ISIG stays: Ctrl-C still interrupts. One byte at a time, no timer.
  gRawSettings.c_cc[VMIN] = 1;
  gRawSettings.c_cc[VTIME] = 0;

  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    std::atexit(restoreAtExit);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      std::signal(signal, onFatalSignal);
    }
    std::signal(SIGTSTP, onStop);
    handlersInstalled = true;
  }
  // TCSADRAIN keeps what was typed ahead of the first prompt.
  if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &gRawSettings) == 0) {
    gRawActive = 1;
  }
}

}  // namespace

TerminalConsole::TerminalConsole()
    : inputIsTerminal_(::isatty(STDIN_FILENO) != 0),
      outputIsTerminal_(::isatty(STDOUT_FILENO) != 0) {
  // A closed output shows up as EPIPE from write, handled in flush.
  std::signal(SIGPIPE, SIG_IGN);
  if (inputIsTerminal_) {
    enterRawMode();
  }
}

TerminalConsole::~TerminalConsole() {
  try {
    flush();
  } catch (const OutputClosed&) {
    // The output is gone; nothing is left to tell.
  }
  restoreTerminal();
}

void TerminalConsole::flush() {
  std::size_t done = 0;
  while (!outputClosed_ && done < out_.size()) {
    ssize_t wrote = ::write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      const int error = wrote < 0 ? errno : 0;
      outputClosed_ = true;
      out_.clear();
      throw OutputClosed{error};
    }
    done += static_cast<std::size_t>(wrote);
  }
  out_.clear();
}

void TerminalConsole::clearScreen() {
  if (!outputClosed_) {
    out_ += outputIsTerminal_ ? kClearScreen : kFormFeed;
  }
}

void TerminalConsole::writeLine(std::string_view text) {
  if (outputClosed_) {
    return;
  }
  out_ += text;
  out_ += '\n';
  if (out_.size() > kOutputBufferLimit) {
    flush();
  }
}

int TerminalConsole::nextInputByte() {
  if (inPos_ == inSize_) {
    ssize_t got = 0;
    do {
      got = ::read(STDIN_FILENO, in_, sizeof in_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      return -1;
    }
    inPos_ = 0;
    inSize_ = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(in_[inPos_++]);
}

std::optional<std::string> TerminalConsole::readTerminalLine() {
  LineEditor editor;
  bool any = false;
  while (true) {
    unsigned char byte = 0;
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return any ? std::optional<std::string>(editor.answer()) : std::nullopt;
    }
    any = true;
    bool done = editor.feed(byte);
    if (!done && editor.awaitingEscapeFollower()) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      int ready = 0;
      do {
        ready = ::poll(&input, 1, kEscapeWaitMs);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        editor.escapeTimedOut();
      }
    }
    out_ += editor.takeEcho();
    flush();
    if (done) {
      return editor.answer();
    }
  }
}

std::optional<std::string> TerminalConsole::readAnswer(std::string_view prompt) {
  if (!outputClosed_) {
    out_ += prompt;
    out_ += kPromptSuffix;
  }
  flush();
  std::optional<std::string> answer;
  if (inputIsTerminal_) {
    answer = readTerminalLine();
  } else {
    answer = readScriptedLine([this]() { return nextInputByte(); }, pendingCr_);
    if (answer && !outputClosed_) {
      out_ += *answer;
    }
  }
  if (!outputClosed_) {
    out_ += '\n';
  }
  if (inputIsTerminal_) {
    // The line just ended shows at once. A scripted answer's echo waits for
    // the next flush, before the next read or at the end: one write per
    // answer, not two.
    flush();
  }
  return answer;
}

}  // namespace ocultacoes
