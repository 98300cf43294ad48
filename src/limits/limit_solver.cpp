#include "limits/limit_solver.hpp"

#include <cmath>

#include "geometry/limb_angles.hpp"
#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"
#include "local/contact_solver.hpp"

namespace ocultacoes {

std::optional<LimitPoint> solveLimitPoint(const ElementSet& elements, double longitudeDeg,
                                          int selector, double& t, double& latitude) {
  CaseMode mode = selector > 0 ? CaseMode::NorthernLimit : CaseMode::SouthernLimit;
  double s = selector;
  double tWork = t;
  double phi = latitude;
  for (int pass = 1; pass <= kMaxSolverPasses; ++pass) {
    ObserverSite site = siteFromGeodetic(phi, longitudeDeg, 0);
    PlaneState p = evaluatePlane(elements, site, tWork);

    // Rate of change of m per degree of latitude.
    double T1 = site.rhoSinPhi * p.b * p.sinH + site.rhoSinPhi * p.a * p.cosH * p.sinD;
    double T2 = p.a * 0.99328 * site.rhoCosPhi * p.cosD;
    double Dm = (T2 + T1) * 0.064311 / p.n;
    if (Dm == 0) {
      return std::nullopt;
    }
    double dPhi = (s - p.m) / Dm;
    double dt = -(p.a * p.u + p.b * p.v) / p.nSquared;
    if (!std::isfinite(dPhi) || !std::isfinite(dt)) {
      return std::nullopt;
    }
    if (std::fabs(dt) < kLimitToleranceSteps && std::fabs(dPhi) < kLimitToleranceSteps) {
      // The angles of the final pass only: nothing else uses them.
      LimbAngles angles = positionAngles(p, site, mode);
      t = tWork;
      latitude = foldLatitude(phi);
      return LimitPoint{t, latitude, angles.positionAngle, angles.vertexAngle, p.apparentAlt, pass};
    }
    tWork = tWork + dt;
    phi = phi + dPhi;
  }
  return std::nullopt;
}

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
