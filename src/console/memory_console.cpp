/*
 * Runs a script held in a string through the shared line editor, collecting all output in another
 * string.
 */
#include "console/memory_console.hpp"

#include "console/line_editor.hpp"

namespace ocultacoes {

void MemoryConsole::clearScreen() {
  output_ += kFormFeed;
}

void MemoryConsole::writeLine(std::string_view text) {
  output_ += text;
  output_ += '\n';
}

std::optional<std::string> MemoryConsole::readAnswer(std::string_view prompt) {
  output_ += prompt;
  output_ += kPromptSuffix;
  // The cast keeps bytes from 0x80 up from turning negative and passing for the end of input.
  std::optional<std::string> answer = readScriptedLine(
      [this]() { return pos_ < input_.size() ? static_cast<unsigned char>(input_[pos_++]) : -1; },
      pendingCr_);
  if (answer) {
    output_ += *answer;
  }
  output_ += '\n';
  return answer;
}

}  // namespace ocultacoes
