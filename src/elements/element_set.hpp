#pragma once

#include <string>

namespace ocultacoes {

/// The occultation elements of one event, as read from its elements file.
/// t is in hours from T0 on the TT scale.
struct ElementSet {
  std::string title;  // event title, as it stands in the file
  double T0;          // reference epoch, hours, TT scale
  double deltaT;      // TT - UT, seconds
  double L0;          // shadow radius on the fundamental plane, Earth radii
  double cone;        // cone factor, millionths
  double x0;          // shadow axis x at T0, Earth radii (x toward east)
  double x1;          // Earth radii per hour
  double x2;          // Earth radii per hour squared
  double y0;          // shadow axis y at T0, Earth radii (y toward north)
  double y1;          // Earth radii per hour
  double y2;          // Earth radii per hour squared
  double d0;          // declination of the shadow axis at T0, degrees
  double d1;          // degrees per hour
  double mu0;         // Greenwich hour angle of the shadow axis at T0, degrees
  double mu1;         // degrees per hour
};

/// a0 + a1*t + a2*t^2, evaluated as (a2*t + a1)*t + a0: the one polynomial
/// form in which every element is used.
inline double quadraticAt(double a0, double a1, double a2, double t) {
  return (a2 * t + a1) * t + a0;
}

}  // namespace ocultacoes
