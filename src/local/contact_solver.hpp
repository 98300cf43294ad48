#pragma once

#include "elements/element_set.hpp"
#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"
#include "geometry/solver.hpp"

namespace ocultacoes {

/// Stopping tolerances, hours.
inline constexpr double kClosestApproachToleranceHours = 1e-9;
inline constexpr double kContactToleranceHours = 1e-8;

/// The two contacts of an occultation.
enum class Contact {
  Immersion,  // the star disappears
  Emersion,   // the star reappears
};

/// The maximum: the instant tmax, and the plane state evaluated at exactly it.
struct ClosestApproach {
  SolveStatus status;  // the rest holds only when Solved
  double tmax;         // hours from T0 (TT)
  PlaneState state;    // evaluated at tmax
  int passes;          // evaluations made
};

/// The instant of closest approach of the site to the shadow axis.
///
/// Fixed-point iteration from t = 0: t <- t + dt with dt = -(a u + b v)/n^2,
/// until |dt| < 1e-9 h; the last step is not applied, so tmax is an
/// evaluated instant.
///
/// Notes:
/// 1. NoSolution when the iteration does not meet its tolerance within
///    `kMaxSolverPasses` passes, or meets a step that is not finite (n = 0).
/// 2. AltitudeUndefined as soon as an evaluation has no altitude.
ClosestApproach solveClosestApproach(const ElementSet& elements, const ObserverSite& site);

/// A contact instant.
struct ContactSolution {
  SolveStatus status;  // t holds only when Solved
  double t;            // hours from T0 (TT)
  int passes;          // evaluations made, the one at the maximum included
};

/// A contact instant, from the plane state evaluated at tmax (as
/// `solveClosestApproach` returns it). The site must see the occultation
/// (|m| <= 1 at tmax).
///
/// From tmax, the first guess is tmax + s L sqrt(1 - m^2)/n (s = -1 for
/// immersion, +1 for emersion); then t <- t + tau, with tau the
/// closest-approach step plus the signed half-chord time, until |tau| < 1e-8
/// h. The result is the last evaluated instant plus tau.
///
/// Notes:
/// 1. Grazing geometry: where 1 - m^2 is negative in a pass it is taken as
///    0, so the half-chord term vanishes and the iteration goes on.
/// 2. When the iteration does not converge within `kMaxSolverPasses`
///    passes, or meets a step that is not finite, the contact is found by
///    bisection of the shadow's edge between tmax and an instant outside the
///    shadow. This is the grazing site just inside a limit, where the
///    iteration swings between the outside (half-chord 0) and a half-chord
///    step from near tmax. Converging iterations are not affected.
/// 3. NoSolution when neither finds the contact; AltitudeUndefined as soon
///    as an evaluation has no altitude.
ContactSolution solveContact(const ElementSet& elements, const ObserverSite& site,
                             const PlaneState& atMax, Contact contact);

}  // namespace ocultacoes
