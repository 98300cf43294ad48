#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"

namespace ocultacoes {

/// Clears a terminal: cursor home (CUP), then erase the whole display (ED).
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
/// Exit status after the reader of the output has gone (128 + SIGPIPE), the
/// status a shell shows for a filter that stops on a closed pipe.
inline constexpr int kOutputClosedStatus = 141;

/// The console on standard input and output.
///
/// On a terminal, answers are edited key by key in raw mode (no echo, no
/// line discipline; Ctrl-C still interrupts), a lone Esc is told from an
/// escape sequence by a short wait, and the terminal's settings come back
/// on every way out: destruction, exit, SIGINT, SIGTERM and SIGHUP.
/// Otherwise each input line is one answer, edited by the same rules, and
/// echoed after its prompt. Output is buffered and written before each read
/// and at the end; when its reader has gone the program ends quietly.
class TerminalConsole final : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clearScreen() override;
  void writeLine(std::string_view text) override;
  std::optional<std::string> readAnswer(std::string_view prompt) override;

  /// Writes out what is buffered. Throws `OutputClosed` the first time the
  /// output turns out closed; later output is dropped.
  void flush();

 private:
  int nextInputByte();
  std::optional<std::string> readTerminalLine();

  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool outputClosed_ = false;
  bool pendingCr_ = false;
  std::string out_;
  char in_[65536];
  std::size_t inPos_ = 0;
  std::size_t inSize_ = 0;
};

}  // namespace ocultacoes
