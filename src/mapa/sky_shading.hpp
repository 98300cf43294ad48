#pragma once

#include <utility>
#include <vector>

#include "elements/element_set.hpp"

namespace ocultacoes::mapa {

/// The part of the Earth within `radiusDeg` degrees of great circle of a point:
/// where a body stands at or above a given altitude.
struct SkyCap {
  double latitude;   // degrees, of the point below the body
  double longitude;  // degrees east
  double radiusDeg;  // 0..180
};

/// Where the Sun's centre stands at or above `altitudeDeg` (true altitude;
/// -0.833 for sunrise and sunset, -6, -12, -18 for the ends of civil,
/// nautical and astronomical twilight) at the Julian Day `jdUt` (UT).
///
/// Notes:
/// 1. The Sun from the low-precision formulae of the Astronomical Almanac
///    (mean longitude, anomaly, equation of centre, mean obliquity; about
///    0.01 degree from 1950 to 2050) and the Greenwich mean sidereal time;
///    the Sun's parallax (9") is left out.
SkyCap sunCap(double jdUt, double altitudeDeg);

/// Where the Moon's centre is above the horizon (apparent altitude >= 0,
/// with 34' of refraction) at instant t (hours from T0), from the elements:
/// the Moon's geocentric position is the shadow axis's (x, y) on the
/// fundamental plane at the Moon's mean distance (60.27 Earth radii) along
/// the star's direction (the axis's declination and Greenwich hour angle,
/// from the core's fundamental plane); the observer is on the sphere.
SkyCap moonCap(const ElementSet& elements, double t);

/// The points of the cap's edge, every `stepDeg` of azimuth about its
/// centre: (longitude east, latitude) in degrees, longitudes unwrapped from
/// one point to the next (an edge around a pole ends 360 degrees from its
/// start).
std::vector<std::pair<double, double>> capEdge(const SkyCap& cap, double stepDeg = 1);

}  // namespace ocultacoes::mapa
