/*
 * Finds a point of a path line by a Newton iteration on time and latitude together, one plane
 * evaluation per pass. Both entry points share the same loop and differ only in how the target m
 * and the height are given. The caller's time and latitude serve as the first guess and are
 * written back only on success.
 */
#include "limits/limit_solver.hpp"

#include <cmath>

#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"

namespace ocultacoes {

namespace {

/// The iteration of both entry points.
LimitSolution solveLine(const ElementSet& elements, double longitudeDeg, double targetM,
                        double heightMetres, double& t, double& latitude) {
  LimitSide side = targetM < 0 ? LimitSide::Southern : LimitSide::Northern;
  double s = targetM;
  // The iteration works on copies, so a failed solve leaves the caller's last good point as the
  // start for its next longitude.
  double tWork = t;
  double phi = latitude;
  for (int pass = 1; pass <= kMaxSolverPasses; ++pass) {
    ObserverSite site = siteFromGeodetic(phi, longitudeDeg, heightMetres);
    PlaneState p = evaluatePlane(elements, site, tWork);
    if (!p.altitudeDefined) {
      return {SolveStatus::AltitudeUndefined, {}};
    }

    // Rate of change of m per degree of latitude.
    double T1 = site.rhoSinPhi * p.b * p.sinH + site.rhoSinPhi * p.a * p.cosH * p.sinD;
    double T2 = p.a * 0.99328 * site.rhoCosPhi * p.cosD;
    double Dm = (T2 + T1) * 0.064311 / p.n;
    // With n = 0 the quotient is not a number, which passes this test and is caught by the finite
    // check on dPhi.
    if (Dm == 0) {
      return {SolveStatus::NoSolution, {}};
    }
    double dPhi = (s - p.m) / Dm;
    double dt = closestApproachStep(p);
    if (!std::isfinite(dPhi) || !std::isfinite(dt)) {
      return {SolveStatus::NoSolution, {}};
    }
    // Tested before the steps are applied, so the angles and altitudes in p belong to exactly the
    // time and latitude returned.
    if (std::fabs(dt) < kLimitToleranceSteps && std::fabs(dPhi) < kLimitToleranceSteps) {
      // The angles of the final pass only: nothing else uses them.
      LimbAngles angles = limitAngles(p, site, side);
      t = tWork;
      latitude = foldLatitude(phi);
      return {
          SolveStatus::Solved,
          {t, latitude, angles.positionAngle, angles.vertexAngle, p.apparentAlt, p.trueAlt, pass}};
    }
    // phi may run past +-90 between passes, which siteFromGeodetic accepts; folding it here would
    // make the iteration jump.
    tWork = tWork + dt;
    phi = phi + dPhi;
  }
  return {SolveStatus::NoSolution, {}};
}

}  // namespace

LimitSolution solveLinePoint(const ElementSet& elements, double longitudeDeg, double targetM,
                             double heightMetres, double& t, double& latitude) {
  return solveLine(elements, longitudeDeg, targetM, heightMetres, t, latitude);
}

LimitSolution solveLimitPoint(const ElementSet& elements, double longitudeDeg, LimitSide side,
                              double& t, double& latitude) {
  return solveLine(elements, longitudeDeg, limitSideValue(side), 0, t, latitude);
}

// For example 100 gives 80, 300 gives -60, and -100 becomes 260 and then -80.
double foldLatitude(double phi) {
  double w = std::floor(phi / 360);
  phi = phi - 360 * w;
  if (90 < phi && phi < 270) {
    return 180 - phi;
  }
  if (phi >= 270) {
    return phi - 360;
  }
  return phi;
}

}  // namespace ocultacoes
