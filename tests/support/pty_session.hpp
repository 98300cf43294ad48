#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes::testing {

/// The bytes of a key string: plain characters stand for themselves, and
/// these names in angle brackets for their keys: <bs> 0x08, <del> 0x7F,
/// <esc> 0x1B, <cr> 0x0D, <tab> 0x09, <left> ESC [ D, <left-ss3> ESC O D,
/// <up> ESC [ A, <right> ESC [ C, <home> ESC [ H, <delete> ESC [ 3 ~,
/// <f1> ESC O P, <c-c> 0x03, <c-z> 0x1A, and <xHH> for the byte HH (hex).
/// A '<' that starts no name is itself.
std::string keyBytes(std::string_view keys);

/// What a terminal shows after a stream of output, in logical lines (no
/// wrapping), each with its trailing blanks removed, and the cursor. Knows
/// CR, LF (down one line, same column), BS (left one column), printable
/// bytes (overwrite), and of the CSI sequences H without parameters (home),
/// 2J (erase all), K (erase to the end of the line); others are skipped.
struct Screen {
  std::vector<std::string> lines;
  std::size_t row = 0;
  std::size_t column = 0;

  /// The line the cursor is on, or empty when nothing was written there.
  std::string cursorLine() const;
  bool contains(std::string_view line) const;
};
Screen renderScreen(std::string_view output);

/// How a run ended: an exit status, or the signal that killed it.
struct RunEnd {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;     // 0 when it exited
};

/// Who holds the pseudo-terminal as its controlling terminal.
enum class TerminalRole {
  Controlling,  // the program's session leads on it: Ctrl-C, hang-up signals
  PlainDevice,  // the program has no controlling terminal; a hang-up is an end of input
};

/// The built program run on a new pseudo-terminal, in `directory`. The
/// test side keeps both ends, so that it reads the terminal's settings
/// (through the slave end) before, during and after the run. The slave's
/// initial settings are the system's defaults with VMIN 3 and VTIME 7, so
/// that a run which does not put them back shows it. A run still going at
/// destruction is killed.
class PtySession {
 public:
  explicit PtySession(const std::string& directory, TerminalRole role = TerminalRole::Controlling);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Types `keys` (see `keyBytes`). After each lone <esc> it reads output
  /// for 200 ms, longer than the program waits to tell the Esc key from an
  /// escape sequence, so that the next key is not taken as part of one.
  void type(std::string_view keys);
  /// Writes the bytes in one burst.
  void typeBytes(std::string_view bytes);

  /// Reads output until `text` shows up after the previous match, or the
  /// time is over. True when it showed up.
  bool waitForText(std::string_view text, int timeoutMs = 3000);
  /// Reads output until the rendered screen satisfies `ready`, or the time
  /// is over.
  bool waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs = 3000);
  /// Reads output until the program ends; no value when it has not ended in
  /// time.
  std::optional<RunEnd> waitForEnd(int timeoutMs = 3000);
  /// True when the program stops (job control) within the time.
  bool waitForStop(int timeoutMs);

  void sendSignal(int signal) const;
  /// Closes the master end: the terminal is hung up.
  void hangUp();

  /// The slave's settings now; no value once the terminal is hung up.
  std::optional<termios> settings() const;
  const termios& initialSettings() const { return initial_; }

  const std::string& output() const { return output_; }
  Screen screen() const { return renderScreen(output_); }

 private:
  /// Reads the output that arrives within `timeoutMs`: all of that time
  /// when `wholeTime`, otherwise until some came.
  void pump(int timeoutMs, bool wholeTime = false);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool running_ = false;
  termios initial_{};
  std::string output_;
  std::size_t searchFrom_ = 0;
};

/// Empty when the two settings agree in their input, output, control and
/// local flags and in every control character; otherwise what differs.
std::string settingsDifference(const termios& expected, const termios& actual);

}  // namespace ocultacoes::testing
