#include "local/contact_solver.hpp"

#include <cmath>

namespace ocultacoes {
namespace {

double closestApproachStep(const PlaneState& p) {
  return -(p.a * p.u + p.b * p.v) / p.nSquared;
}

/// Signed half-chord time s L sqrt(1 - m^2)/n, hours.
double halfChordTime(const PlaneState& p, double sign) {
  double c = 1 - p.m * p.m;
  if (c < 0) {
    c = 0;
  }
  return ((p.L * sign) * std::sqrt(c)) / p.n;
}

}  // namespace

std::optional<ClosestApproach> solveClosestApproach(const ElementSet& elements,
                                                    const ObserverSite& site) {
  double t = 0;
  for (int pass = 1; pass <= kMaxSolverPasses; ++pass) {
    PlaneState p = evaluatePlane(elements, site, t);
    double dt = closestApproachStep(p);
    if (!std::isfinite(dt)) {
      return std::nullopt;
    }
    if (std::fabs(dt) < kClosestApproachToleranceHours) {
      return ClosestApproach{t, p, pass};
    }
    t = t + dt;
  }
  return std::nullopt;
}

std::optional<double> solveContact(const ElementSet& elements, const ObserverSite& site,
                                   double tmax, int index, int* passes) {
  double sign = index == 3 ? 1.0 : -1.0;
  PlaneState atMax = evaluatePlane(elements, site, tmax);
  double t = tmax + halfChordTime(atMax, sign);
  for (int pass = 1; pass <= kMaxSolverPasses; ++pass) {
    PlaneState p = evaluatePlane(elements, site, t);
    double tau = halfChordTime(p, sign) + closestApproachStep(p);
    if (!std::isfinite(tau)) {
      return std::nullopt;
    }
    if (std::fabs(tau) < kContactToleranceHours) {
      if (passes != nullptr) {
        *passes = pass + 1;
      }
      return t + tau;
    }
    t = t + tau;
  }
  return std::nullopt;
}

}  // namespace ocultacoes
