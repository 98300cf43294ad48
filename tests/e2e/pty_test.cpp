// The built program on a real pseudo-terminal: answers edited key by key,
// the terminal's settings on every way out, and the output pipe closed by
// its reader.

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
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/files.hpp"
#include "support/process.hpp"
#include "support/pty_session.hpp"

namespace ocultacoes::testing {
namespace {

namespace fs = std::filesystem;

const std::string kFilePrompt = "     Nome do arquivo? ";
const std::string kMenuPrompt = "     Opcoes: 0 (Contatos); -1 (Limite S), 1 (Limite N)? ";
const std::string kAnotherCasePrompt = "           Outro caso (S ou N)? ";
const std::string kElnathTitle = "     Ocultacao de Elnath (beta Tau) 2026 JAN 02";

std::string examplesDir() {
  return sourceDir() + "/examples";
}

/// The prompt line as a terminal shows it with `answer` typed, and the
/// cursor right behind the answer.
bool showsAnswer(const Screen& screen, const std::string& prompt, const std::string& answer) {
  std::string line = prompt + answer;
  line.erase(line.find_last_not_of(' ') + 1);
  return screen.cursorLine() == line && screen.column == prompt.size() + answer.size();
}

std::string describe(const PtySession& session) {
  std::string text = "screen:\n";
  for (const std::string& line : session.screen().lines) {
    text += "  [" + line + "]\n";
  }
  return text;
}

std::string describe(const RunEnd& end) {
  return end.signal != 0 ? "killed by signal " + std::to_string(end.signal)
                         : "exit status " + std::to_string(end.exitCode);
}

/// While a prompt waits, the terminal is in the program's raw mode: no echo
/// and no line editing by the terminal, but Ctrl-C still a signal.
void expectRawMode(const PtySession& session) {
  std::optional<termios> now = session.settings();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(now->c_lflag & ISIG, 0u);
}

void expectSettingsRestored(const PtySession& session) {
  std::optional<termios> now = session.settings();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(settingsDifference(session.initialSettings(), *now), "");
}

// --- Editing an answer --------------------------------------------------

// Each key string, typed at the file prompt, must leave "eln26jan" as the
// answer on the screen, and Enter must then load ELN26JAN.DAT: the accepted
// answer is the one shown.
struct EditCase {
  const char* name;
  const char* keys;
  bool oneBurst;  // all bytes in one write, with no pause after an Esc
};

const EditCase kEditCases[] = {
    {"BackspaceAndLeftArrow", "xx<bs><bs>eln26jax<left>n", false},
    {"DeleteKey", "eln26jann<del>", false},
    {"LeftArrowInApplicationMode", "eln26jax<left-ss3>n", false},
    {"RemovalsOnEmptyAnswerDoNothing", "<bs><del><left>eln26jan", false},
    {"EscClearsTheAnswer", "abc<esc>eln26jan", false},
    // A key typed right after Esc is not part of a sequence (ESC [ or ESC O).
    {"EscThenKeyInOneBurst", "abc<esc>eln26jan", true},
    // Arrows, Home, Delete, F1, Tab, control characters (Ctrl-A, Ctrl-D,
    // Ctrl-S, Ctrl-Q: no flow control) and bytes above 126 (a UTF-8 letter)
    // are ignored, and a whole sequence is swallowed, parameters included.
    {"OtherKeysIgnored", "eln<up><right><home>26<tab><x01><x04><delete><f1><x13><x11>jan<xc3><xa9>",
     false},
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, ShowsAndLoadsTheEditedName) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  if (GetParam().oneBurst) {
    session.typeBytes(keyBytes(GetParam().keys));
  } else {
    session.type(GetParam().keys);
  }
  EXPECT_TRUE(session.waitForScreen([](const Screen& s) {
    return showsAnswer(s, kFilePrompt, "eln26jan");
  })) << describe(session);
  session.type("<cr>");
  EXPECT_TRUE(session.waitForText(kElnathTitle)) << describe(session);
}

INSTANTIATE_TEST_SUITE_P(FilePrompt, Editing, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.name);
                         });

// An Esc with no key after it clears the answer by itself, after the short
// wait for a sequence: the editor does not block for more bytes.
TEST(EditingEsc, LoneEscClearsWithoutAnotherKey) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  session.type("abc");
  ASSERT_TRUE(session.waitForScreen([](const Screen& s) {
    return showsAnswer(s, kFilePrompt, "abc");
  })) << describe(session);
  session.typeBytes("\x1b");
  EXPECT_TRUE(
      session.waitForScreen([](const Screen& s) { return showsAnswer(s, kFilePrompt, ""); }, 1000))
      << describe(session);
  session.type("eln26jan<cr>");
  EXPECT_TRUE(session.waitForText(kElnathTitle)) << describe(session);
}

// Of 300 characters typed, 255 are taken and shown; the others show nothing
// and take no room, so Backspace then removes the 255th. The file name, the
// answer in upper case with ".DAT", cut to 255 characters, is the answer
// alone; it cannot be opened, and the program stops with error 53 and the
// terminal as it was.
TEST(EditingLimit, TakesAndShows255Characters) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  std::size_t echoStart = session.output().size();
  session.type(std::string(255, 'a') + std::string(45, 'b'));
  ASSERT_TRUE(session.waitForScreen([](const Screen& s) {
    return showsAnswer(s, kFilePrompt, std::string(255, 'a'));
  })) << describe(session);
  // Give ignored characters the time to show up, should they be echoed.
  session.waitForText("b", 200);
  std::string echo = session.output().substr(echoStart);
  EXPECT_EQ(std::count(echo.begin(), echo.end(), 'a'), 255);
  EXPECT_EQ(std::count(echo.begin(), echo.end(), 'b'), 0);

  session.type("<bs>c<cr>");
  std::optional<RunEnd> end = session.waitForEnd();
  ASSERT_TRUE(end.has_value()) << describe(session);
  EXPECT_EQ(end->exitCode, 53) << describe(*end);
  // The error line ends with the name, and no further A stands before it.
  const std::string fileName = std::string(254, 'A') + "C";
  bool errorLine = false;
  for (const std::string& line : session.screen().lines) {
    std::size_t at = line.size() > fileName.size() ? line.size() - fileName.size() : 0;
    errorLine = errorLine || (line.rfind("Error 53 ", 0) == 0 && at > 0 &&
                              line.substr(at) == fileName && line[at - 1] != 'A');
  }
  EXPECT_TRUE(errorLine) << describe(session);
  expectSettingsRestored(session);
}

// --- The terminal's settings on every way out ---------------------------

// A whole contacts case, answered N at the closing question: exit status 0.
TEST(TerminalSettings, RestoredAtNormalEnd) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  expectRawMode(session);
  session.type("eln26jan<cr>");
  const std::pair<std::string, std::string> dialogue[] = {
      {kMenuPrompt, "0<cr>"},
      {"     Cidade? ", "X<cr>"},
      {"     Latitude (g,m,s)(S neg) ? ", "7 0 0<cr>"},
      {"     Longitude (g,m,s)(W pos) ? ", "0 0 0<cr>"},
      {"     Altitude (m) ? ", "0<cr>"},
      {kAnotherCasePrompt, "n<cr>"},
  };
  for (const auto& [prompt, keys] : dialogue) {
    ASSERT_TRUE(session.waitForText(prompt)) << prompt << "\n" << describe(session);
    session.type(keys);
  }
  std::optional<RunEnd> end = session.waitForEnd();
  ASSERT_TRUE(end.has_value()) << describe(session);
  EXPECT_EQ(end->exitCode, 0) << describe(*end);
  expectSettingsRestored(session);
}

// The altitude stop. The elements put the shadow axis at declination 7
// degrees and hour angle 0 (mu0 = 0, mu1 * 0, Delta T = 0) for a site at
// latitude 7 degrees and longitude 0, so that at t = 0
// s = sin(7 DR) sin(7 DR) + cos(7 DR) cos(7 DR) cos(0), with
// DR = 3.14159265359 / 180, is 1.0000000000000002 in double precision
// (python3: math.sin(r)*math.sin(r) + math.cos(r)*math.cos(r)*1.0 for
// r = 7*DR), and 1 - s^2 < 0.
TEST(TerminalSettings, RestoredAtAltitudeStop) {
  ScratchFolder scratch("ocultacoes-pty");
  fs::path folder = scratch.path();
  {
    std::ofstream file(folder / "ALT.DAT");
    file << "Parada de altitude\n12.0\n0.0\n0.2725076\n0.0\n"
            "0.0\n0.5\n0.0\n0.0\n0.0\n0.0\n7.0\n0.0\n0.0\n15.0\n";
  }
  PtySession session(folder.string());
  const std::pair<std::string, std::string> dialogue[] = {
      {kFilePrompt, "alt<cr>"},
      {kMenuPrompt, "0<cr>"},
      {"     Cidade? ", "X<cr>"},
      {"     Latitude (g,m,s)(S neg) ? ", "7 0 0<cr>"},
      {"     Longitude (g,m,s)(W pos) ? ", "0 0 0<cr>"},
      {"     Altitude (m) ? ", "0<cr>"},
  };
  for (const auto& [prompt, keys] : dialogue) {
    ASSERT_TRUE(session.waitForText(prompt)) << prompt << "\n" << describe(session);
    session.type(keys);
  }
  std::optional<RunEnd> end = session.waitForEnd();
  ASSERT_TRUE(end.has_value()) << describe(session);
  EXPECT_EQ(end->exitCode, 0) << describe(*end);
  EXPECT_TRUE(session.screen().contains("     Nao ocorre ocultacao desde o local"))
      << describe(session);
  expectSettingsRestored(session);
}

// Ctrl-C typed at a prompt, and SIGTERM and SIGHUP sent in the middle of the
// dialogue: the program ends by that signal, the terminal as it was.
struct SignalCase {
  const char* name;
  int signal;
  bool typedCtrlC;  // otherwise sent with kill() at the case menu
};

const SignalCase kSignalCases[] = {
    {"CtrlC", SIGINT, true},
    {"Sigterm", SIGTERM, false},
    {"Sighup", SIGHUP, false},
};

class SignalEnd : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEnd, RestoresTheSettings) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  if (GetParam().typedCtrlC) {
    session.type("ab<c-c>");
  } else {
    session.type("eln26jan<cr>");
    ASSERT_TRUE(session.waitForText(kMenuPrompt)) << describe(session);
    expectRawMode(session);
    session.sendSignal(GetParam().signal);
  }
  std::optional<RunEnd> end = session.waitForEnd();
  ASSERT_TRUE(end.has_value()) << describe(session);
  EXPECT_EQ(end->signal, GetParam().signal) << describe(*end);
  expectSettingsRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnd, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

// Ctrl-Z at a prompt: the terminal goes back to its own settings while the
// program is stopped, and after it continues the editing goes on in raw
// mode. The program's process group has no parent in its session here, so
// the system may discard the stop itself; either way the program must keep
// answering keys.
TEST(TerminalSettings, CtrlZKeepsTheProgramAnswering) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  // Typed apart: the terminal drops unread input when Ctrl-Z makes a signal.
  session.type("eln");
  ASSERT_TRUE(session.waitForScreen([](const Screen& s) {
    return showsAnswer(s, kFilePrompt, "eln");
  })) << describe(session);
  session.type("<c-z>");
  if (session.waitForStop(300)) {
    expectSettingsRestored(session);
    session.sendSignal(SIGCONT);
  }
  session.type("26jan");
  ASSERT_TRUE(session.waitForScreen(
      [](const Screen& s) { return showsAnswer(s, kFilePrompt, "eln26jan"); }, 2000))
      << describe(session);
  session.type("<cr>");
  EXPECT_TRUE(session.waitForText(kElnathTitle, 2000)) << describe(session);
  expectRawMode(session);
}

// --- End of input -------------------------------------------------------

// The terminal hung up under the program (its window closed): the system
// sends SIGHUP to the session's leader, which ends promptly.
TEST(EndOfInput, HangUpOfTheControllingTerminalEndsTheRun) {
  PtySession session(examplesDir());
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  session.hangUp();
  std::optional<RunEnd> end = session.waitForEnd();
  ASSERT_TRUE(end.has_value()) << "the program did not end after the hang-up";
  EXPECT_EQ(end->signal, SIGHUP) << describe(*end);
}

// A terminal that is not the controlling one: a hang-up reads as the end
// of the input, and the program ends on its own, with no signal: status 0
// as at the end of piped input, or 141 when it notices first that its
// output has gone with the terminal.
TEST(EndOfInput, HangUpOfAPlainTerminalEndsTheRunQuietly) {
  PtySession session(examplesDir(), TerminalRole::PlainDevice);
  ASSERT_TRUE(session.waitForText(kFilePrompt)) << describe(session);
  expectRawMode(session);
  session.hangUp();
  std::optional<RunEnd> end = session.waitForEnd();
  ASSERT_TRUE(end.has_value()) << "the program did not end after the hang-up";
  EXPECT_EQ(end->signal, 0) << describe(*end);
  EXPECT_TRUE(end->exitCode == 0 || end->exitCode == 141) << describe(*end);
}

// --- Output closed by its reader ----------------------------------------

struct ClosedPipeRun {
  std::string firstLine;
  std::string errors;         // everything written on standard error
  std::optional<RunEnd> end;  // no value when the run hung and was killed
};

/// Runs the program on piped input, reads the first line of its output and
/// closes the pipe, like `ocultacoes < answers | head -1`. With
/// `inputAfterClose` the answers are written only once the output is
/// closed, so that the program meets the closed pipe at its next write.
ClosedPipeRun runWithOutputClosed(const std::string& input, bool inputAfterClose) {
  int in[2];
  int out[2];
  int err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  pid_t pid =
      startProcess({OCULTACOES_BINARY}, {.directory = examplesDir()}, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  auto writeInput = [&]() {
    // Small enough for the pipe's buffer; fails quietly if the program has gone.
    [[maybe_unused]] ssize_t wrote = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
  };

  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(3);
  auto left = [&deadline]() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, ms.count()));
  };
  if (!inputAfterClose) {
    writeInput();
  }
  ClosedPipeRun run;
  std::string output;
  while (output.find('\n') == std::string::npos && left() > 0) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, left()) <= 0) {
      continue;
    }
    char c = 0;
    if (::read(out[0], &c, 1) != 1) {
      break;
    }
    output += c;
  }
  run.firstLine = output.substr(0, output.find('\n'));
  ::close(out[0]);
  if (inputAfterClose) {
    writeInput();
  }

  int status = 0;
  bool ended = false;
  while (!ended) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && left() == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    if (!ended) {
      ::poll(nullptr, 0, 10);
    }
  }
  if (ended) {
    RunEnd end;
    if (WIFEXITED(status)) {
      end.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      end.signal = WTERMSIG(status);
    }
    run.end = end;
  }
  run.errors = readToEnd(err[0]);
  return run;
}

// The closed output ends the program at once, quietly, with the status a
// shell shows for a filter stopped by a closed pipe, 141, as an exit status
// and not as a death by SIGPIPE.
TEST(ClosedOutput, EndsQuietlyAtTheNextWrite) {
  ClosedPipeRun run = runWithOutputClosed("eln26jan\n0\nX\n7 0 0\n0 0 0\n0\nN\n", true);
  ASSERT_TRUE(run.end.has_value()) << "the program hung on the closed output";
  EXPECT_EQ(run.end->signal, 0) << describe(*run.end);
  EXPECT_EQ(run.end->exitCode, 141) << describe(*run.end);
  EXPECT_EQ(run.errors, "");
}

// All answers at once and far more output (a limit table of 5000 points,
// some 300 kB) than the pipe holds, as with `| head -1`.
TEST(ClosedOutput, EndsQuietlyInTheMiddleOfALongReport) {
  ClosedPipeRun run = runWithOutputClosed("eln26jan\n1\n0 0 0\n5000\n0 1 0\nN\n", false);
  ASSERT_TRUE(run.end.has_value()) << "the program hung on the closed output";
  EXPECT_EQ(run.end->signal, 0) << describe(*run.end);
  EXPECT_EQ(run.end->exitCode, 141) << describe(*run.end);
  EXPECT_EQ(run.errors, "");
}

// A full disk is not a closed pipe: one line on standard error says so; the
// status stays that of an output that could not be written.
TEST(ClosedOutput, AFullDiskIsSaidOnStandardError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  int in[2];
  int err[2];
  ASSERT_TRUE(full >= 0 && ::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0);
  // The answers go into the pipe before the program starts (they are small
  // enough for its buffer): the program stops at its first prompt, and a
  // write after that would meet a closed pipe.
  const std::string input = "eln26jan\n0\nX\n7 0 0\n0 0 0\n0\nN\n";
  [[maybe_unused]] ssize_t wrote = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  const pid_t pid =
      startProcess({OCULTACOES_BINARY}, {.directory = examplesDir()}, in[0], full, err[1]);
  ::close(in[0]);
  ::close(full);
  ::close(err[1]);
  std::string errors = readToEnd(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 141);
  EXPECT_EQ(errors, "ocultacoes: erro ao escrever a saida: disco cheio\n");
}

}  // namespace
}  // namespace ocultacoes::testing
