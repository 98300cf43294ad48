#pragma once

namespace ocultacoes {

/// The place on the Earth for which the geometry is computed.
struct ObserverSite {
  double latitude;    // geodetic latitude, decimal degrees, negative south
  double longitude;   // decimal degrees, positive WEST
  double height;      // metres above sea level
  double latRad;      // geodetic latitude, radians
  double reducedLat;  // reduced latitude u', radians
  double rhoSinPhi;   // rho sin(phi'), Earth equatorial radii
  double rhoCosPhi;   // rho cos(phi'), Earth equatorial radii
};

/// The geocentric factors of a site from its geodetic latitude (degrees),
/// longitude (degrees, positive west) and height (metres).
///
/// Given the axis ratio k = 0.99664719 and the equatorial radius 6378140 m:
/// u' = atan(k tan(phi)), rho sin(phi') = k sin(u') + h sin(phi)/R,
/// rho cos(phi') = h cos(phi)/R + cos(u').
///
/// Notes:
/// 1. Latitudes beyond +-90 are accepted (the limit solver passes them):
///    u' is then that of the latitude moved by a multiple of 180 degrees.
/// 2. At exactly +-90 the tangent is unbounded and, with the program's value
///    of pi, of the wrong sign; the pole is evaluated exactly instead:
///    u' = +-pi/2, rho sin(phi') = +-(k + h/R), rho cos(phi') = 0.
ObserverSite siteFromGeodetic(double latitudeDeg, double longitudeDeg, double heightMetres);

}  // namespace ocultacoes
