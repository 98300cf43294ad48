#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes {

/// The text console the dialogue talks to: a screen written line by line
/// from the top, and a source of typed answer lines. The terminal and an
/// in-memory script both implement it.
class Console {
 public:
  virtual ~Console() = default;

  /// Clears the screen; the cursor goes to the start of its first line.
  virtual void clearScreen() = 0;
  /// Writes the text from the cursor, byte for byte, and ends the line.
  virtual void writeLine(std::string_view text) = 0;
  /// Shows the prompt followed by "? ", reads one answer line (at most 255
  /// printable characters, edited as typed) and ends the line. Returns no
  /// value when the input has ended before any line could be taken; the
  /// prompt's line has then been ended too.
  virtual std::optional<std::string> readAnswer(std::string_view prompt) = 0;
};

/// What follows every prompt.
inline constexpr std::string_view kPromptSuffix = "? ";
/// Stands for a cleared screen when the output is not a terminal.
inline constexpr std::string_view kFormFeed = "\f";

/// Thrown by a console whose output has been closed by its reader (a pipe
/// whose reader has gone), or cannot be written any more (a full disk, an
/// input/output error), so that the program can end at once.
struct OutputClosed {
  int error = 0;  // errno of the failed write: EPIPE when the reader went; 0 none given
};

/// The text field of an answer line: blanks skipped, then either the text
/// between double quotes or the text up to the first comma.
std::string takeTextField(std::string_view line);

/// `count` numbers of an answer line, separated by blanks or commas; a
/// missing or non-numeric field reads as 0.
std::vector<double> takeNumberFields(std::string_view line, int count);

}  // namespace ocultacoes
