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

/// Asks with `prompt` and returns the text field of the answer: blanks
/// skipped, then either the text between double quotes or the text up to
/// the first comma. Ends the program (`ProgramStop`, status 0) when the input
/// has ended.
std::string askText(Console& console, std::string_view prompt);

/// Asks with `prompt` and returns the first number of the answer; a missing
/// or non-numeric field reads as 0.
double askNumber(Console& console, std::string_view prompt);

/// Asks with `prompt` and returns `count` numbers typed on one line,
/// separated by blanks or commas; missing ones read as 0.
std::vector<double> askNumbers(Console& console, std::string_view prompt, int count);

/// The field rules of the prompting reads, applied to an answer line.
std::string takeTextField(std::string_view line);
std::vector<double> takeNumberFields(std::string_view line, int count);

}  // namespace ocultacoes
