#include "dialogue/program.hpp"

#include <optional>
#include <string>

#include "dialogue/console.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/texts.hpp"
#include "elements/element_file.hpp"
#include "geometry/observer_site.hpp"
#include "limits/limit_table.hpp"
#include "limits/path_class.hpp"
#include "local/local_report.hpp"

namespace ocultacoes {
namespace {

void writeTitleBlock(Console& console) {
  console.writeLine(texts::kTitleLine);
  console.writeLine(texts::kCreditLine);
}

/// One case: heading, case menu and the chosen computation.
void runCase(Console& console, const ElementSet& elements) {
  console.clearScreen();
  writeTitleBlock(console);
  console.writeLine("");
  console.writeLine(elements.title);

  std::optional<CaseMode> mode = askCaseMode(console, classifyPath(elements));
  if (!mode) {
    return;
  }
  if (*mode == CaseMode::Contacts) {
    ObserverSite site = askObserverSite(console, elements);
    runLocalCircumstances(console, elements, site);
    return;
  }
  int limitSelector = static_cast<int>(*mode);
  console.clearScreen();
  writeTitleBlock(console);
  console.writeLine(elements.title);
  runLimitTable(console, elements, limitSelector);
}

/// True for the answer that runs another case: S or s, nothing else.
bool continues(std::string answer) {
  for (char& c : answer) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return answer == texts::kContinueAnswer;
}

}  // namespace

[[noreturn]] void stopWithError(int errorNumber, std::string_view detail) {
  // Every read ends its line, so the cursor stands at the start of a line
  // here: ending it gives one empty line.
  std::string line = std::string(texts::kErrorWord) + " " + std::to_string(errorNumber) + " ";
  line += detail;
  throw ProgramStop{errorNumber, {"", line}};
}

void runProgram(Console& console) {
  console.clearScreen();
  console.writeLine("");
  console.writeLine(texts::kTitleLine);
  console.writeLine("");
  console.writeLine(texts::kCreditLine);
  console.writeLine("");
  std::string name = askText(console, texts::kFilePrompt);
  const ElementSet elements = readElementFile(name);
  do {
    runCase(console, elements);
    console.writeLine("");
  } while (continues(askText(console, texts::kAnotherCasePrompt)));
}

int endWithStop(Console& console, const ProgramStop& stop) {
  for (const std::string& line : stop.lines) {
    console.writeLine(line);
  }
  return stop.exitCode;
}

}  // namespace ocultacoes
