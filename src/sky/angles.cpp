/*
 * Reduces angles in degrees to one turn, using fmod for the positive range and the IEEE remainder
 * for the signed range and differences.
 */
#include "sky/angles.hpp"

#include <cmath>

namespace ocultacoes::sky {

double normalisePositive(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) {
    r += 360;
    if (r == 360) {
      r = 0;
    }
  }
  return r;
}

double normaliseSigned(double deg) {
  double r = std::remainder(deg, 360.0);
  return r == -180 ? 180 : r;
}

double angleDifference(double fromDeg, double toDeg) {
  return normaliseSigned(toDeg - fromDeg);
}

}  // namespace ocultacoes::sky
