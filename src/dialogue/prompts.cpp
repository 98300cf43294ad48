/*
 * Connects the console's answers to its field parsers: the ask functions all read through
 * readOrStop, so the end of input is handled in one place, before any parsing.
 */
#include "dialogue/prompts.hpp"

#include <optional>

#include "console/console.hpp"
#include "dialogue/program_stop.hpp"

namespace ocultacoes {
namespace {

std::string readOrStop(Console& console, std::string_view prompt) {
  std::optional<std::string> line = console.readAnswer(prompt);
  if (!line) {
    // The input has ended: the program ends here, normally and quietly.
    throw ProgramStop{0, {}};
  }
  return *line;
}

}  // namespace

std::string askText(Console& console, std::string_view prompt) {
  return takeTextField(readOrStop(console, prompt));
}

double askNumber(Console& console, std::string_view prompt) {
  // front() relies on takeNumberFields returning an element even for an empty answer.
  return takeNumberFields(readOrStop(console, prompt), 1).front();
}

std::vector<double> askNumbers(Console& console, std::string_view prompt, int count) {
  return takeNumberFields(readOrStop(console, prompt), count);
}

}  // namespace ocultacoes
