#pragma once

#include "elements/element_set.hpp"
#include "geometry/limb_angles.hpp"
#include "geometry/solver.hpp"

namespace ocultacoes {

/// Stopping tolerance of the limit solver, for both its steps (hours and
/// degrees).
inline constexpr double kLimitToleranceSteps = 1e-9;

/// One point of a line of the path.
struct LimitPoint {
  double t;              // instant, hours from T0 (TT)
  double latitude;       // degrees, folded into -90..90
  double positionAngle;  // AP of the final pass, degrees
  double vertexAngle;    // AV of the final pass, degrees
  double apparentAlt;    // apparent altitude of the final pass, degrees
  double trueAlt;        // true altitude of the final pass, degrees
  int passes;            // evaluations made
};

/// A solve of the limit solver.
struct LimitSolution {
  SolveStatus status;  // the point holds only when Solved
  LimitPoint point;
};

/// The point of the line of the path where m reaches `targetM` (+1 the
/// northern limit, -1 the southern, 0 the centre line) at a longitude
/// (degrees, positive west), for a site at `heightMetres` above sea level:
/// the latitude where m = targetM at the instant of closest approach.
///
/// Iterates time and latitude together from the in-out `t` and
/// `latitude`: dphi = (s - m)/Dm with Dm = (T2 + T1) 0.064311/n,
/// T1 = rho sin(phi') (b sin H + a cos H sin d), T2 = 0.99328 a rho cos(phi') cos d,
/// and dt = -(a u + b v)/n^2, until both steps are below 1e-9, strictly; the
/// steps of that last pass are not applied. The latitude is then folded.
/// The angles are those of a limit on the side of the sign of targetM (the
/// northern one for the centre line).
///
/// Notes:
/// 1. NoSolution, and `t` and `latitude` unchanged, when the iteration does
///    not stop within `kMaxSolverPasses` passes, meets a step that is not
///    finite, or meets Dm = 0: the longitude has no point the solver can reach.
/// 2. AltitudeUndefined, `t` and `latitude` unchanged, as soon as an
///    evaluation has no altitude.
LimitSolution solveLinePoint(const ElementSet& elements, double longitudeDeg, double targetM,
                             double heightMetres, double& t, double& latitude);

/// The point of a limit line at a longitude (degrees, positive west), for a
/// site at sea level: `solveLinePoint` with m = +1 or -1 and height 0.
LimitSolution solveLimitPoint(const ElementSet& elements, double longitudeDeg, LimitSide side,
                              double& t, double& latitude);

/// A latitude in degrees folded into -90..90: reduced to 0..360, then
/// reflected about 90 when between 90 and 270, or moved by -360 from 270 on.
double foldLatitude(double latitudeDeg);

}  // namespace ocultacoes
