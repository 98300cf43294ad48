#include "mapa/line_point.hpp"

#include <cmath>

#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"
#include "limits/limit_solver.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr double kDistanceCheck = 1e-6;   // shadow radii
constexpr double kInstantCheck = 1e-6;    // hours

}  // namespace

bool solveLinePointEast(const ElementSet& elements, double longitudeEastDeg, double targetM,
                        double heightMetres, double& t, double& latitude, LinePoint& point) {
  double longitudeWest = -longitudeEastDeg;
  double tWork = t;
  double latWork = latitude;
  try {
    if (targetM == 0 || heightMetres != 0) {
      return false;  // the solver of today knows only the two limits at sea level
    }
    std::optional<LimitPoint> p = solveLimitPoint(elements, longitudeWest, targetM > 0 ? 1 : -1,
                                                  tWork, latWork);
    if (!p) {
      return false;
    }
    ObserverSite site = siteFromGeodetic(p->latitude, longitudeWest, heightMetres);
    PlaneState check = evaluatePlane(elements, site, p->t);
    double step = -(check.a * check.u + check.b * check.v) / check.nSquared;
    if (!(std::fabs(check.m - targetM) < kDistanceCheck) || !(std::fabs(step) < kInstantCheck)) {
      return false;
    }
    point = {p->t, (elements.T0 + p->t) - elements.deltaT / 3600, p->latitude, p->apparentAlt};
  } catch (...) {
    return false;
  }
  t = tWork;
  latitude = latWork;
  return std::isfinite(point.ut);
}

}  // namespace ocultacoes::mapa
