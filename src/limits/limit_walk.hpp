#pragma once

#include <optional>

#include "elements/element_set.hpp"
#include "geometry/limb_angles.hpp"

namespace ocultacoes {

/// What one row of a limit line's table holds.
enum class LimitRowOutcome {
  Point,               // the solver found the point
  NoPoint,             // no point at this longitude
  TimeUndefined,       // a point whose UT is not finite
  LongitudeUndefined,  // the longitude is not finite: the walk ends here
  AltitudeUndefined,   // an evaluation had no altitude: the walk ends here
};

/// One row of a limit line's table.
struct LimitRow {
  LimitRowOutcome outcome;
  double longitude;      // degrees, positive WEST
  double t;              // hours from T0 (TT)                      (Point)
  double ut;             // (t - deltaT/3600) + T0, hours UT, not reduced to 0..24 (Point)
  double latitude;       // degrees, -90..90                        (Point)
  double positionAngle;  // AP, degrees                             (Point)
  double vertexAngle;    // AV, degrees                             (Point)
  double apparentAlt;    // degrees                                 (Point)
  double trueAlt;        // degrees                                 (Point)
  int passes;            // evaluations of the solve                (Point)
};

/// A line of the path followed from longitude to longitude, each solve
/// starting from the last point found (from t = 0 and latitude 0 before
/// the first), so that neighbouring longitudes converge in a few passes.
class LimitLine {
 public:
  /// A limit line at sea level, as the limit table follows it.
  LimitLine(const ElementSet& elements, LimitSide side);
  /// The line where m = targetM (+1, -1, or 0 for the centre line) for
  /// sites at `heightMetres`.
  LimitLine(const ElementSet& elements, double targetM, double heightMetres);

  /// The row at a longitude (degrees, positive west). A longitude that is
  /// not finite gives `LongitudeUndefined` and changes nothing.
  LimitRow at(double longitudeDeg);

 private:
  const ElementSet& elements_;
  double targetM_;
  double heightMetres_;
  double t_ = 0;         // the last point's instant, hours from T0
  double latitude_ = 0;  // and latitude, degrees
};

/// The rows of a limit line at `count` longitudes, start + (k - 1) step for
/// k = 1, 2, ... (degrees, positive west), yielded one at a time so that a
/// table of any length costs no memory.
///
/// Notes:
/// 1. Each longitude is formed afresh, step (k - 1) + start, and solved on a
///    `LimitLine` (warm-started from the last point found).
/// 2. A count below 1 gives no row; a count beyond 2^53 ends at row 2^53,
///    where k + 1 == k, so no row is yielded twice.
/// 3. A longitude that is not finite (start or step beyond the range of a
///    double) and an evaluation with no altitude each end the walk with a
///    row that says so.
class LimitWalk {
 public:
  LimitWalk(const ElementSet& elements, LimitSide side, double startLongitudeDeg, double stepDeg,
            double count);

  /// The next row, or no value after the last.
  std::optional<LimitRow> next();

 private:
  LimitLine line_;
  double start_;
  double step_;
  double count_;
  double k_ = 1;
  double previousK_ = 0;
  bool ended_ = false;
};

}  // namespace ocultacoes
