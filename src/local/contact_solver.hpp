#pragma once

#include <optional>

#include "elements/element_set.hpp"
#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"

namespace ocultacoes {

/// Passes allowed to one iteration. A real event needs a handful; an
/// iteration still running after this many has no solution.
inline constexpr int kMaxSolverPasses = 500;

/// Stopping tolerances, hours.
inline constexpr double kClosestApproachToleranceHours = 1e-9;
inline constexpr double kContactToleranceHours = 1e-8;

/// The instants of immersion (index 1), maximum (2) and emersion (3),
/// hours from T0 (TT).
struct ContactTimes {
  double at[4];  // at[1], at[2], at[3]; at[0] unused
};

/// The maximum: the instant tmax, and the plane state evaluated at exactly it.
struct ClosestApproach {
  double tmax;       // hours from T0 (TT)
  PlaneState state;  // evaluated at tmax
  int passes;        // evaluations made
};

/// The instant of closest approach of the site to the shadow axis.
///
/// Fixed-point iteration from t = 0: t <- t + dt with dt = -(a u + b v)/n^2,
/// until |dt| < 1e-9 h; the last step is not applied, so tmax is an
/// evaluated instant.
///
/// Notes:
/// 1. No value when the iteration does not meet its tolerance within
///    `kMaxSolverPasses` passes, or meets a step that is not finite (n = 0).
std::optional<ClosestApproach> solveClosestApproach(const ElementSet& elements,
                                                    const ObserverSite& site);

/// A contact instant: index 1 (immersion) or 3 (emersion). The site must see
/// the occultation (|m| <= 1 at tmax).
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
/// 3. No value when neither finds the contact.
std::optional<double> solveContact(const ElementSet& elements, const ObserverSite& site,
                                   double tmax, int index, int* passes = nullptr);

/// The same, from the plane state already evaluated at tmax (as
/// `solveClosestApproach` returns it), which saves evaluating it again.
std::optional<double> solveContact(const ElementSet& elements, const ObserverSite& site,
                                   const PlaneState& atMax, int index, int* passes = nullptr);

}  // namespace ocultacoes
