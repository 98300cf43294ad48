#include "dialogue/program.hpp"

#include <optional>
#include <string>

#include "console/console.hpp"
#include "dialogue/case_menu.hpp"
#include "dialogue/heading.hpp"
#include "dialogue/limit_screen.hpp"
#include "dialogue/local_screen.hpp"
#include "dialogue/observer_dialogue.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/prompts.hpp"
#include "dialogue/texts.hpp"
#include "elements/element_file.hpp"

namespace ocultacoes {
namespace {

/// The free text of the error line for a cause, before the file name.
std::string_view errorText(ElementFileError error) {
  switch (error) {
    case ElementFileError::FileNotFound:
      return texts::kErrorFileNotFound;
    case ElementFileError::PathNotFound:
      return texts::kErrorPathNotFound;
    case ElementFileError::AccessDenied:
      return texts::kErrorAccessDenied;
    case ElementFileError::TooManyFiles:
      return texts::kErrorTooManyFiles;
    case ElementFileError::DataEnded:
      return texts::kErrorDataEnded;
    case ElementFileError::None:
    case ElementFileError::CannotOpen:
      break;
  }
  return texts::kErrorCannotOpen;
}

/// The elements of the typed name, or the error stop.
ElementSet openElements(std::string_view typed) {
  ElementFileResult result = readElementFile(typed);
  if (!result.elements) {
    stopWithError(result.errorNumber, std::string(errorText(result.error)) + result.fileName);
  }
  return std::move(*result.elements);
}

/// One case: heading, case menu and the chosen computation.
void runCase(Console& console, const ElementSet& elements) {
  console.clearScreen();
  writeTitleBlock(console);
  console.writeLine("");
  writeEventTitle(console, elements);

  std::optional<CaseMode> mode = askCaseMode(console, classifyPath(elements));
  if (!mode) {
    return;
  }
  if (*mode == CaseMode::Contacts) {
    ObserverSite site = askObserverSite(console, elements);
    runLocalCircumstances(console, elements, site);
    return;
  }
  startCaseScreen(console, elements);
  runLimitTable(console, elements,
                *mode == CaseMode::NorthernLimit ? LimitSide::Northern : LimitSide::Southern);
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
  const ElementSet elements = openElements(name);
  do {
    runCase(console, elements);
    console.writeLine("");
  } while (continues(askText(console, texts::kAnotherCasePrompt)));
}

void stopNoOccultationHere() {
  throw ProgramStop{0, {std::string(texts::kNoOccultationHere)}};
}

int endWithStop(Console& console, const ProgramStop& stop) {
  for (const std::string& line : stop.lines) {
    console.writeLine(line);
  }
  return stop.exitCode;
}

}  // namespace ocultacoes
