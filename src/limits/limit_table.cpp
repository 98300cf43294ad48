/*
 * Runs the limit table as a console dialogue: it reads the start, count and step, clears the
 * screen, then writes a heading and one row per longitude. Time and latitude live outside the loop
 * and are handed to the solver by reference, so rows must be computed in order. A row that cannot
 * be completed is marked and the loop goes on, except when the longitude itself is no longer
 * finite.
 */
#include "limits/limit_table.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "dialogue/console.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/texts.hpp"
#include "limits/limit_solver.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes {
namespace {

std::string_view signText(double value) {
  return value < 0 ? texts::kMinusSign : texts::kNoSign;
}

}  // namespace

void runLimitTable(Console& console, const ElementSet& e, int selector) {
  console.writeLine("");
  std::vector<double> start = askNumbers(console, texts::kStartLongitudePrompt, 3);
  double lambda0 = dmsToDegrees(start[0], start[1], start[2]);
  // The count stays a double and is only compared with k, so 3.7 gives rows 1, 2 and 3.
  double count = askNumber(console, texts::kPointCountPrompt);
  std::vector<double> step = askNumbers(console, texts::kStepPrompt, 3);
  double dLambda = dmsToDegrees(step[0], step[1], step[2]);
  double t = 0;
  double phi = 0;

  console.clearScreen();
  console.writeLine(texts::kTitleLine);
  console.writeLine(texts::kCreditLine);
  console.writeLine(e.title);
  console.writeLine("");
  console.writeLine(selector == 1 ? texts::kNorthernHeader : texts::kSouthernHeader);
  console.writeLine("");

  // The row count stops where k + 1 no longer moves k (2^53): a count
  // beyond it would otherwise repeat the same row for ever.
  for (double k = 1, previous = 0; k <= count && k != previous; previous = k, k = k + 1) {
    // Multiplying instead of adding the step repeatedly keeps rounding from building up: start 10
    // and step 0.5 put row 3 at 11.
    double lambda = dLambda * (k - 1) + lambda0;
    if (!std::isfinite(lambda)) {
      // So are all the longitudes after it.
      console.writeLine(texts::kLongitudeUndefined);
      return;
    }
    // The magnitude is split and the sign printed separately, since -0.5 has zero whole degrees,
    // which could not show a minus.
    SexagesimalParts lon = splitSexagesimal(std::fabs(lambda));
    std::optional<LimitPoint> point = solveLimitPoint(e, lambda, selector, t, phi);
    if (!point) {
      console.writeLine(formatTemplate(texts::kLimitRowNoPoint,
                                       {signText(lambda), lon.whole, lon.minutes, lon.seconds}));
      continue;
    }
    // deltaT is in seconds: t = 1.5, deltaT = 72 and T0 = 20 give 1.48 + 20 = 21.48 hours.
    double universal = (t - e.deltaT / 3600) + e.T0;
    // A row dropped here has already moved t and phi, so the next longitude starts from this
    // point.
    if (!std::isfinite(universal)) {
      console.writeLine(formatTemplate(texts::kLimitRowNoTime,
                                       {signText(lambda), lon.whole, lon.minutes, lon.seconds}));
      continue;
    }
    SexagesimalParts ut = splitSexagesimal(universal);
    SexagesimalParts lat = splitSexagesimal(std::fabs(phi));
    console.writeLine(
        formatTemplate(texts::kLimitRow,
                       {signText(lambda), lon.whole, lon.minutes, lon.seconds, ut.whole, ut.minutes,
                        ut.seconds, signText(phi), lat.whole, lat.minutes, lat.seconds,
                        point->positionAngle, point->vertexAngle, point->apparentAlt}));
  }
}

}  // namespace ocultacoes
