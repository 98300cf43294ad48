/*
 * Turns the answers to three prompts into a table with one line per row that a LimitWalk yields.
 * runLimitTable reads the answers, then clears the screen and pulls rows until the walk has none
 * left, while limitRowLine alone decides how a row looks. An undefined altitude leaves through an
 * exception, so the rows already written stay in the output.
 */
#include "dialogue/limit_screen.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/heading.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/prompts.hpp"
#include "dialogue/texts.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes {
namespace {

// The sign travels as its own text because only the magnitude is split: -0.5 degrees has whole
// part 0, which could not carry the minus.
std::string_view signText(double value) {
  return value < 0 ? texts::kMinusSign : texts::kNoSign;
}

}  // namespace

std::string limitRowLine(const LimitRow& row) {
  SexagesimalParts lon = splitSexagesimal(std::fabs(row.longitude));
  switch (row.outcome) {
    case LimitRowOutcome::LongitudeUndefined:
    case LimitRowOutcome::AltitudeUndefined:
      return std::string(texts::kLongitudeUndefined);
    case LimitRowOutcome::NoPoint:
      return formatTemplate(texts::kLimitRowNoPoint,
                            {signText(row.longitude), lon.whole, lon.minutes, lon.seconds});
    case LimitRowOutcome::TimeUndefined:
      return formatTemplate(texts::kLimitRowNoTime,
                            {signText(row.longitude), lon.whole, lon.minutes, lon.seconds});
    case LimitRowOutcome::Point:
      break;
  }
  // Only a Point row gets here, so UT, latitude and angles are not read for the other outcomes.
  SexagesimalParts ut = splitSexagesimal(row.ut);
  SexagesimalParts lat = splitSexagesimal(std::fabs(row.latitude));
  return formatTemplate(texts::kLimitRow,
                        {signText(row.longitude), lon.whole, lon.minutes, lon.seconds, ut.whole,
                         ut.minutes, ut.seconds, signText(row.latitude), lat.whole, lat.minutes,
                         lat.seconds, row.positionAngle, row.vertexAngle, row.apparentAlt});
}

void runLimitTable(Console& console, const ElementSet& e, LimitSide side) {
  console.writeLine("");
  std::vector<double> start = askNumbers(console, texts::kStartLongitudePrompt, 3);
  double lambda0 = dmsToDegrees(start[0], start[1], start[2]);
  double count = askNumber(console, texts::kPointCountPrompt);
  std::vector<double> step = askNumbers(console, texts::kStepPrompt, 3);
  double dLambda = dmsToDegrees(step[0], step[1], step[2]);

  startCaseScreen(console, e);
  console.writeLine("");
  console.writeLine(side == LimitSide::Northern ? texts::kNorthernHeader : texts::kSouthernHeader);
  console.writeLine("");

  LimitWalk walk(e, side, lambda0, dLambda, count);
  while (std::optional<LimitRow> row = walk.next()) {
    // Must come before the write: limitRowLine gives this outcome the undefined-longitude text,
    // which would be the wrong message.
    if (row->outcome == LimitRowOutcome::AltitudeUndefined) {
      stopNoOccultationHere();
    }
    console.writeLine(limitRowLine(*row));
  }
}

}  // namespace ocultacoes
