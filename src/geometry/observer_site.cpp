/*
 * Turns a geodetic position into the geocentric factors that the plane evaluation and limit solver
 * read.
 */
#include "geometry/observer_site.hpp"

#include <cmath>

#include "geometry/constants.hpp"

namespace ocultacoes {

ObserverSite siteFromGeodetic(double latitudeDeg, double longitudeDeg, double heightMetres) {
  ObserverSite site{};
  site.latitude = latitudeDeg;
  site.longitude = longitudeDeg;
  site.height = heightMetres;
  site.latRad = DR * latitudeDeg;
  // The comparison is exact, so a latitude merely close to a pole, such as 89.999, still goes
  // through the tangent.
  if (latitudeDeg == 90 || latitudeDeg == -90) {
    double sign = latitudeDeg > 0 ? 1.0 : -1.0;
    site.reducedLat = sign * (kPi / 2);
    site.rhoSinPhi = sign * (kAxisRatio + heightMetres / kEquatorialRadiusMetres);
    site.rhoCosPhi = 0;
    return site;
  }
  site.reducedLat = std::atan(std::tan(site.latRad) * kAxisRatio);
  // Sea-level terms use the reduced latitude, height terms the geodetic one, because height is
  // measured along the geodetic vertical.
  site.rhoSinPhi = std::sin(site.reducedLat) * kAxisRatio +
                   (std::sin(site.latRad) * heightMetres) / kEquatorialRadiusMetres;
  site.rhoCosPhi =
      (std::cos(site.latRad) * heightMetres) / kEquatorialRadiusMetres + std::cos(site.reducedLat);
  return site;
}

}  // namespace ocultacoes
