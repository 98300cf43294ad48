#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ocultacoes {

/// Key bytes and terminal sequences the editor knows.
inline constexpr unsigned char kBackspace = 0x08;
inline constexpr unsigned char kDelete = 0x7F;
inline constexpr unsigned char kEscape = 0x1B;
/// Screen echo of removing the character before the cursor.
inline constexpr std::string_view kRubOut = "\b \b";

/// The editor of one answer line, fed one byte at a time: printable
/// characters (32..126) are appended up to 255, Backspace, DEL and the left
/// arrow remove the last one, Esc clears the answer, CR or LF ends it, and
/// every other key is ignored. Escape sequences count as one key: a CSI
/// sequence (ESC [) ends at its final byte 0x40..0x7E, an SS3 sequence
/// (ESC O) takes one byte; of them only the left arrow (ESC [ D, ESC O D)
/// does anything. A line end inside a sequence ends it and the answer.
class LineEditor {
 public:
  static constexpr std::size_t kMaxAnswerLength = 255;

  /// Feeds one byte. Returns true when the byte ended the answer.
  bool feed(unsigned char byte);
  /// On a terminal: no byte followed an Esc in time, so it was the Esc key.
  void escapeTimedOut();
  /// True while an Esc waits for the rest of a possible sequence.
  bool awaitingEscapeFollower() const { return state_ == State::Escape; }

  const std::string& answer() const { return answer_; }
  /// What the screen needs to show the edits since the last call.
  std::string takeEcho();

 private:
  enum class State { Normal, Escape, Csi, Ss3 };

  bool feedNormal(unsigned char byte);
  void removeLast();
  void clear();

  State state_ = State::Normal;
  bool csiHasParameters_ = false;
  std::string answer_;
  std::string echo_;
};

/// Reads one answer line of scripted input through the editor. Line ends
/// are LF, CR or CR LF; `pendingCr` carries a CR that ended the previous
/// line, so that an LF right after it is skipped. A last line without a line
/// end is still an answer. No value when the input has ended before any byte
/// of a line. `next` returns the next byte, or -1 at the end of the input.
std::optional<std::string> readScriptedLine(const std::function<int()>& next, bool& pendingCr);

}  // namespace ocultacoes
