#include "local/contact_solver.hpp"

#include <cmath>

namespace ocultacoes {
namespace {

/// Signed half-chord time s L sqrt(1 - m^2)/n, hours.
double halfChordTime(const PlaneState& p, double sign) {
  double c = 1 - p.m * p.m;
  if (c < 0) {
    c = 0;
  }
  return ((p.L * sign) * std::sqrt(c)) / p.n;
}

/// Squared distance of the site from the shadow axis less the squared
/// shadow radius: negative inside the shadow, positive outside.
double beyondShadowEdge(const PlaneState& p) {
  return (p.u * p.u + p.v * p.v) - p.L * p.L;
}

/// Passes allowed to the bracketing fallback: doublings of the search step,
/// then halvings of the bracket.
constexpr int kMaxBracketPasses = 200;
constexpr double kBracketToleranceHours = 1e-9;

/// The contact instant by bisection, for the grazing geometry in which the
/// fixed-point iteration swings for ever between an instant outside the
/// shadow (where its half-chord term is 0) and the half-chord step back out
/// from near tmax. The site is inside the shadow at tmax; the search steps
/// away from it by L/n hours, doubling, until it is outside, then halves the
/// bracket down to 1e-9 hours. `evaluations` counts on from the iteration's.
ContactSolution bracketContact(const ElementSet& elements, const ObserverSite& site,
                               const PlaneState& atMax, double sign, int evaluations) {
  ContactSolution none{SolveStatus::NoSolution, 0, evaluations};
  int passes = 0;
  if (!(beyondShadowEdge(atMax) <= 0)) {
    return none;
  }
  double step = atMax.L / atMax.n;
  if (!(step > 0) || !std::isfinite(step)) {
    return none;
  }
  double inside = atMax.t;
  double outside = atMax.t + sign * step;
  while (true) {
    none.passes = ++evaluations;
    if (++passes > kMaxBracketPasses) {
      return none;
    }
    PlaneState p = evaluatePlane(elements, site, outside);
    if (!p.altitudeDefined) {
      return {SolveStatus::AltitudeUndefined, 0, evaluations};
    }
    double edge = beyondShadowEdge(p);
    if (!std::isfinite(edge)) {
      return none;
    }
    if (edge > 0) {
      break;
    }
    inside = outside;
    step = step * 2;
    outside = atMax.t + sign * step;
  }
  while (std::fabs(outside - inside) >= kBracketToleranceHours) {
    none.passes = ++evaluations;
    if (++passes > kMaxBracketPasses) {
      return none;
    }
    double middle = (inside + outside) / 2;
    PlaneState p = evaluatePlane(elements, site, middle);
    if (!p.altitudeDefined) {
      return {SolveStatus::AltitudeUndefined, 0, evaluations};
    }
    if (beyondShadowEdge(p) > 0) {
      outside = middle;
    } else {
      inside = middle;
    }
  }
  return {SolveStatus::Solved, (inside + outside) / 2, evaluations};
}

}  // namespace

ClosestApproach solveClosestApproach(const ElementSet& elements, const ObserverSite& site) {
  double t = 0;
  for (int pass = 1; pass <= kMaxSolverPasses; ++pass) {
    PlaneState p = evaluatePlane(elements, site, t);
    if (!p.altitudeDefined) {
      return {SolveStatus::AltitudeUndefined, t, p, pass};
    }
    double dt = closestApproachStep(p);
    if (!std::isfinite(dt)) {
      return {SolveStatus::NoSolution, t, p, pass};
    }
    if (std::fabs(dt) < kClosestApproachToleranceHours) {
      return {SolveStatus::Solved, t, p, pass};
    }
    t = t + dt;
  }
  return {SolveStatus::NoSolution, t, PlaneState{}, kMaxSolverPasses};
}

ContactSolution solveContact(const ElementSet& elements, const ObserverSite& site,
                             const PlaneState& atMax, Contact contact) {
  double sign = contact == Contact::Emersion ? 1.0 : -1.0;
  double tmax = atMax.t;
  double t = tmax + halfChordTime(atMax, sign);
  int pass = 1;
  for (; pass <= kMaxSolverPasses; ++pass) {
    PlaneState p = evaluatePlane(elements, site, t);
    if (!p.altitudeDefined) {
      return {SolveStatus::AltitudeUndefined, 0, pass + 1};
    }
    double tau = halfChordTime(p, sign) + closestApproachStep(p);
    if (!std::isfinite(tau)) {
      break;
    }
    if (std::fabs(tau) < kContactToleranceHours) {
      return {SolveStatus::Solved, t + tau, pass + 1};
    }
    t = t + tau;
  }
  return bracketContact(elements, site, atMax, sign, pass);
}

}  // namespace ocultacoes
