#pragma once

#include "elements/element_set.hpp"
#include "geometry/observer_site.hpp"

namespace ocultacoes {

/// Every quantity of the occultation geometry at one instant for one site,
/// on the fundamental plane (x and xi toward east, y and eta toward north).
struct PlaneState {
  double t;              // instant, hours from T0 (TT)
  double d;              // declination of the shadow axis, radians
  double cosD, sinD;     //
  double H;              // local hour angle of the shadow axis, radians
  double cosH, sinH;     //
  double sinAlt;         // sine of the body's true altitude
  double trueAlt;        // true altitude, degrees
  double refraction;     // arcminutes
  double apparentAlt;    // degrees
  double scale;          // altitude scale factor f, >= 1
  double x, y;           // shadow axis, Earth radii
  double xi, eta;        // site, multiplied by f, Earth radii
  double zeta;           // site, multiplied by f, Earth radii
  double L;              // shadow radius at the site, Earth radii
  double u, v;           // x - xi, y - eta, Earth radii
  double xiDot;          // rate of xi, Earth radii per hour
  double etaDot;         // rate of eta, Earth radii per hour
  double xDot, yDot;     // rates of the shadow axis, Earth radii per hour
  double a, b;           // relative rates xDot - xiDot, yDot - etaDot
  double nSquared;       // a^2 + b^2
  double n;              // sqrt(nSquared), Earth radii per hour
  double m;              // signed distance from the path's centre line, shadow radii (> 0 north)
  bool altitudeDefined;  // false: the altitude has no value here (see Note 2)
};

/// Evaluates the fundamental plane at t (hours from T0) for a site.
///
/// Steps, in this order: d and the hour angle H = (mu - lambda - deltaT/239.345)
/// (degrees to radians by DR); the true and apparent altitude and the scale
/// factor f from the true altitude; x, y; xi, eta, zeta multiplied by f;
/// L = L0 - c zeta/1e6; u, v; the rates xiDot (from the unscaled rho cos phi')
/// and etaDot (from the scaled xi and zeta), degrees to radians by the rate
/// factor 0.01745329; a, b, n; m = (b u - v a)/(L n).
///
/// Notes:
/// 1. With n = 0 or L n = 0 the last step divides by zero: m is then not
///    finite, and the callers treat the case as having no solution.
/// 2. Where the altitude has no value (`starAltitude`, Note 1)
///    `altitudeDefined` is false and the quantities from the altitude on are
///    not numbers: no occultation can be computed from the site, and the
///    solvers say so.
PlaneState evaluatePlane(const ElementSet& elements, const ObserverSite& site, double t);

/// The local hour angle of the shadow axis at t (hours from T0), degrees:
/// H = (mu - lambda) - deltaT/239.345, lambda the longitude in degrees
/// (positive WEST); 239.345 turns the seconds of deltaT into degrees of the
/// Earth's rotation. The longitude whose hour angle is H is
/// hourAngleDeg(e, 0, t) - H.
double hourAngleDeg(const ElementSet& elements, double longitudeWestDeg, double t);

/// The Newton step toward the closest approach of the site to the shadow
/// axis, hours: -(a u + b v)/n^2. Not finite when n = 0.
double closestApproachStep(const PlaneState& p);

}  // namespace ocultacoes
