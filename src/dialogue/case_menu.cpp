#include "dialogue/case_menu.hpp"

#include <cmath>
#include <string_view>

#include "console/console.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/prompts.hpp"
#include "dialogue/texts.hpp"

namespace ocultacoes {
namespace {

/// One of the three menus: its verdict, its prompt, whether the verdict
/// comes again before each prompt, and the limit it offers beside the
/// contacts (both limits when `limit` is Contacts).
struct Menu {
  std::string_view verdict;
  std::string_view prompt;
  bool verdictEachTime;
  CaseMode limit;
};

/// The mode of an answer, if the menu accepts it.
std::optional<CaseMode> accepted(const Menu& menu, double answer) {
  if (answer == 0) {
    return CaseMode::Contacts;
  }
  if (menu.limit == CaseMode::Contacts) {
    if (std::fabs(answer) == 1) {
      return answer > 0 ? CaseMode::NorthernLimit : CaseMode::SouthernLimit;
    }
    return std::nullopt;
  }
  if (answer == static_cast<int>(menu.limit)) {
    return menu.limit;
  }
  return std::nullopt;
}

CaseMode ask(Console& console, const Menu& menu) {
  if (!menu.verdictEachTime) {
    console.writeLine(menu.verdict);
    console.writeLine("");
  }
  while (true) {
    if (menu.verdictEachTime) {
      console.writeLine(menu.verdict);
      console.writeLine("");
    }
    if (std::optional<CaseMode> mode = accepted(menu, askNumber(console, menu.prompt))) {
      return *mode;
    }
  }
}

}  // namespace

std::optional<CaseMode> askCaseMode(Console& console, const PathClassification& c) {
  if (std::isfinite(c.D)) {
    // A distance beyond the range of a double has no number to show.
    console.writeLine(formatTemplate(texts::kMinAxisDistance, {c.D}));
  }
  switch (c.path) {
    case PathClass::NoOccultation:
      console.writeLine(texts::kNoOccultationAnywhere);
      return std::nullopt;
    case PathClass::SouthernOnly:
      return ask(console, {texts::kSouthernOnly, texts::kSouthernOnlyPrompt, false,
                           CaseMode::SouthernLimit});
    case PathClass::NorthernOnly:
      return ask(console,
                 {texts::kNorthernOnly, texts::kNorthernOnlyPrompt, true, CaseMode::NorthernLimit});
    case PathClass::BothLimits:
      return ask(console,
                 {texts::kBothLimits, texts::kBothLimitsPrompt, false, CaseMode::Contacts});
  }
  return std::nullopt;
}

}  // namespace ocultacoes
