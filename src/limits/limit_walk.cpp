#include "limits/limit_walk.hpp"

#include <cmath>
#include <limits>

#include "elements/universal_time.hpp"
#include "limits/limit_solver.hpp"

namespace ocultacoes {

LimitLine::LimitLine(const ElementSet& elements, LimitSide side)
    : LimitLine(elements, limitSideValue(side), 0) {}

LimitLine::LimitLine(const ElementSet& elements, double targetM, double heightMetres)
    : elements_(elements), targetM_(targetM), heightMetres_(heightMetres) {}

LimitRow LimitLine::at(double longitudeDeg) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  LimitRow row{LimitRowOutcome::Point, longitudeDeg, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0};
  if (!std::isfinite(longitudeDeg)) {
    row.outcome = LimitRowOutcome::LongitudeUndefined;
    return row;
  }
  LimitSolution solution =
      solveLinePoint(elements_, longitudeDeg, targetM_, heightMetres_, t_, latitude_);
  if (solution.status == SolveStatus::AltitudeUndefined) {
    row.outcome = LimitRowOutcome::AltitudeUndefined;
    return row;
  }
  if (solution.status != SolveStatus::Solved) {
    row.outcome = LimitRowOutcome::NoPoint;
    return row;
  }
  const LimitPoint& point = solution.point;
  row.passes = point.passes;
  row.ut = limitUniversalTime(elements_, point.t);
  if (!std::isfinite(row.ut)) {
    row.outcome = LimitRowOutcome::TimeUndefined;
    return row;
  }
  row.t = point.t;
  row.latitude = point.latitude;
  row.positionAngle = point.positionAngle;
  row.vertexAngle = point.vertexAngle;
  row.apparentAlt = point.apparentAlt;
  row.trueAlt = point.trueAlt;
  return row;
}

LimitWalk::LimitWalk(const ElementSet& elements, LimitSide side, double startLongitudeDeg,
                     double stepDeg, double count)
    : line_(elements, side), start_(startLongitudeDeg), step_(stepDeg), count_(count) {}

std::optional<LimitRow> LimitWalk::next() {
  // The row count stops where k + 1 no longer moves k (2^53): a count
  // beyond it would otherwise repeat the same row for ever.
  if (ended_ || !(k_ <= count_ && k_ != previousK_)) {
    ended_ = true;
    return std::nullopt;
  }
  double longitude = step_ * (k_ - 1) + start_;
  previousK_ = k_;
  k_ = k_ + 1;
  LimitRow row = line_.at(longitude);
  // A longitude that is not finite means all the later ones are not either;
  // an instant with no altitude ends the table.
  if (row.outcome == LimitRowOutcome::LongitudeUndefined ||
      row.outcome == LimitRowOutcome::AltitudeUndefined) {
    ended_ = true;
  }
  return row;
}

}  // namespace ocultacoes
