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
/// bracket down to 1e-9 hours.
std::optional<double> bracketContact(const ElementSet& elements, const ObserverSite& site,
                                     const PlaneState& atMax, double sign, int& evaluations) {
  int passes = 0;
  if (!(beyondShadowEdge(atMax) <= 0)) {
    return std::nullopt;
  }
  double step = atMax.L / atMax.n;
  if (!(step > 0) || !std::isfinite(step)) {
    return std::nullopt;
  }
  double inside = atMax.t;
  double outside = atMax.t + sign * step;
  while (true) {
    ++evaluations;
    if (++passes > kMaxBracketPasses) {
      return std::nullopt;
    }
    double edge = beyondShadowEdge(evaluatePlane(elements, site, outside));
    if (!std::isfinite(edge)) {
      return std::nullopt;
    }
    if (edge > 0) {
      break;
    }
    inside = outside;
    step = step * 2;
    outside = atMax.t + sign * step;
  }
  while (std::fabs(outside - inside) >= kBracketToleranceHours) {
    ++evaluations;
    if (++passes > kMaxBracketPasses) {
      return std::nullopt;
    }
    double middle = (inside + outside) / 2;
    if (beyondShadowEdge(evaluatePlane(elements, site, middle)) > 0) {
      outside = middle;
    } else {
      inside = middle;
    }
  }
  return (inside + outside) / 2;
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
  return solveContact(elements, site, evaluatePlane(elements, site, tmax), index, passes);
}

std::optional<double> solveContact(const ElementSet& elements, const ObserverSite& site,
                                   const PlaneState& atMax, int index, int* passes) {
  double sign = index == 3 ? 1.0 : -1.0;
  double tmax = atMax.t;
  double t = tmax + halfChordTime(atMax, sign);
  int pass = 1;
  for (; pass <= kMaxSolverPasses; ++pass) {
    PlaneState p = evaluatePlane(elements, site, t);
    double tau = halfChordTime(p, sign) + closestApproachStep(p);
    if (!std::isfinite(tau)) {
      break;
    }
    if (std::fabs(tau) < kContactToleranceHours) {
      if (passes != nullptr) {
        *passes = pass + 1;
      }
      return t + tau;
    }
    t = t + tau;
  }
  std::optional<double> contact = bracketContact(elements, site, atMax, sign, pass);
  if (passes != nullptr) {
    *passes = pass;
  }
  return contact;
}

}  // namespace ocultacoes
