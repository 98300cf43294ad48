/*
 * Converts between decimal values and base-60 parts under two sign conventions: -1.5 splits into
 * -2, 30, 0, which dmsToDegrees would read as -2.5.
 */
#include "sexagesimal/sexagesimal.hpp"

#include <cmath>

namespace ocultacoes {

double dmsToDegrees(double whole, double minutes, double seconds) {
  double sign = (whole < 0 || minutes < 0 || seconds < 0) ? -1.0 : 1.0;
  return sign * (std::fabs(whole) + (std::fabs(minutes) + std::fabs(seconds) / 60) / 60);
}

SexagesimalParts splitSexagesimal(double x) {
  double whole = std::floor(x);
  double f = (x - whole) * 60;
  double minutes = std::floor(f);
  double seconds = (f - minutes) * 60;
  return {whole, minutes, seconds};
}

}  // namespace ocultacoes
