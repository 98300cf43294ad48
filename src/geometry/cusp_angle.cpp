/*
 * Measures a contact's angle from the nearer lunar cusp and labels that cusp N or S.
 */
#include "geometry/cusp_angle.hpp"

#include <cmath>

namespace ocultacoes {

namespace {

/// An angle in degrees reduced to -180 (inclusive) .. 180 (exclusive).
double aroundZero(double deg) {
  double r = std::fmod(deg + 180, 360.0);
  if (r < 0) {
    r += 360;
  }
  return r - 180;
}

}  // namespace

CuspAngle cuspAngle(double positionAngleDeg, double chiDeg) {
  // With PA 10 and chi 300, -290 wraps to 70; the angle is -20, and cuspPa 390 wraps to 30, so N.
  double d = aroundZero(positionAngleDeg - chiDeg);
  double cuspPa = chiDeg + (d >= 0 ? 90 : -90);
  CuspAngle result{};
  result.angle = std::fabs(d) - 90;
  result.cusp = std::fabs(aroundZero(cuspPa)) <= 90 ? 'N' : 'S';
  return result;
}

}  // namespace ocultacoes
