#include "companion/json_number.hpp"

#include <cmath>

namespace ocultacoes::companion {

double roundTo(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  const double scale = std::pow(10.0, decimals);  // exact for 10^0 .. 10^15
  const double scaled = value * scale;
  if (!(std::fabs(scaled) < 4503599627370496.0)) return value;  // 2^52: no fraction left to round
  // round(k) / 10^d is the double nearest to the decimal k / 10^d.
  const double rounded = std::round(scaled) / scale;
  return rounded == 0 ? 0.0 : rounded;  // no "-0" in the output
}

}  // namespace ocultacoes::companion
