#include "limits/path_class.hpp"

#include <cmath>

#include "dialogue/console.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/texts.hpp"

namespace ocultacoes {
namespace {

constexpr double kMissLimit = 1.27;
constexpr double kBothLimitsBound = 0.725;

}  // namespace

PathClassification classifyPath(const ElementSet& e) {
  double s = std::sqrt(e.x1 * e.x1 + e.y1 * e.y1);
  double D = 0;
  if (e.x1 == 0 && e.y1 == 0) {
    D = std::hypot(e.x0, e.y0);
  } else {
    double c = e.x1 * e.y0 - e.y1 * e.x0;
    D = c / s;
    if (!std::isfinite(D)) {
      // Rates so large that their squares overflow: the same distance from
      // the direction of motion scaled to unit size.
      double scale = std::fmax(std::fabs(e.x1), std::fabs(e.y1));
      double ux = e.x1 / scale;
      double uy = e.y1 / scale;
      D = (ux * e.y0 - uy * e.x0) / std::sqrt(ux * ux + uy * uy);
    }
  }
  PathClass path = PathClass::BothLimits;
  if (!(std::fabs(D) <= kMissLimit)) {
    // Also a distance that is not finite: such a shadow reaches nowhere.
    path = PathClass::NoOccultation;
  } else if (std::fabs(D) >= kBothLimitsBound) {
    path = D < 0 ? PathClass::NorthernOnly : PathClass::SouthernOnly;
  }
  return {D, path};
}

std::optional<CaseMode> askCaseMode(Console& console, const PathClassification& c) {
  if (std::isfinite(c.D)) {
    // A distance beyond the range of a double has no number to show.
    console.writeLine(formatTemplate(texts::kMinAxisDistance, {c.D}));
  }
  switch (c.path) {
    case PathClass::NoOccultation:
      console.writeLine(texts::kNoOccultationAnywhere);
      return std::nullopt;
    case PathClass::SouthernOnly: {
      console.writeLine(texts::kSouthernOnly);
      console.writeLine("");
      while (true) {
        double answer = askNumber(console, texts::kSouthernOnlyPrompt);
        if (answer == 0) {
          return CaseMode::Contacts;
        }
        if (answer == -1) {
          return CaseMode::SouthernLimit;
        }
      }
    }
    case PathClass::NorthernOnly:
      while (true) {
        console.writeLine(texts::kNorthernOnly);
        console.writeLine("");
        double answer = askNumber(console, texts::kNorthernOnlyPrompt);
        if (answer == 0) {
          return CaseMode::Contacts;
        }
        if (answer == 1) {
          return CaseMode::NorthernLimit;
        }
      }
    case PathClass::BothLimits:
      console.writeLine(texts::kBothLimits);
      console.writeLine("");
      while (true) {
        double answer = askNumber(console, texts::kBothLimitsPrompt);
        if (answer == 0) {
          return CaseMode::Contacts;
        }
        if (std::fabs(answer) == 1) {
          return answer > 0 ? CaseMode::NorthernLimit : CaseMode::SouthernLimit;
        }
      }
  }
  return std::nullopt;
}

}  // namespace ocultacoes
