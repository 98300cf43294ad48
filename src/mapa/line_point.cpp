/*
 * Wraps the core's limit solver for longitudes positive east and accepts its answer only after
 * evaluating the plane again at the returned point. The caller's seeds are replaced only on
 * success, so they can be carried along a line from one point to the next.
 */
#include "mapa/line_point.hpp"

#include <cmath>

#include "companion/coordinates.hpp"
#include "elements/universal_time.hpp"
#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"
#include "limits/limit_solver.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr double kDistanceCheck = 1e-6;  // shadow radii
constexpr double kInstantCheck = 1e-6;   // hours

}  // namespace

bool solveLinePointEast(const ElementSet& elements, double longitudeEastDeg, double targetM,
                        double heightMetres, double& t, double& latitude, LinePoint& point) {
  // The core's longitude, positive west, by the companion commands' one conversion.
  const double longitudeWest =
      companion::toObserverSite(
          {.name = {}, .latitude = 0, .longitudeEast = longitudeEastDeg, .heightMetres = 0})
          .longitude;
  // The solver iterates on copies, so a failed call leaves the caller's seeds intact.
  double tWork = t;
  double latWork = latitude;
  LimitSolution s = solveLinePoint(elements, longitudeWest, targetM, heightMetres, tWork, latWork);
  if (s.status != SolveStatus::Solved) {
    return false;
  }
  // The point must be one of the line where the solver put it.
  ObserverSite site = siteFromGeodetic(s.point.latitude, longitudeWest, heightMetres);
  PlaneState check = evaluatePlane(elements, site, s.point.t);
  double step = closestApproachStep(check);
  // The comparisons are written negated so that a NaN, which makes any comparison false, is
  // rejected too.
  if (!check.altitudeDefined || !(std::fabs(check.m - targetM) < kDistanceCheck) ||
      !(std::fabs(step) < kInstantCheck)) {
    return false;
  }
  // A point whose instant has no finite UT is refused before anything is handed back.
  double ut = universalTime(elements, s.point.t);
  if (!std::isfinite(ut)) {
    return false;
  }
  point = {s.point.t, ut, s.point.latitude, s.point.apparentAlt};
  t = tWork;
  latitude = latWork;
  return true;
}

}  // namespace ocultacoes::mapa
