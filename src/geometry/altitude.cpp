/*
 * Computes a body's altitude with refraction at a site, and separately a small scale factor that
 * grows toward the horizon. The two functions share no state.
 */
#include "geometry/altitude.hpp"

#include <cmath>
#include <limits>

#include "geometry/constants.hpp"

namespace ocultacoes {

Altitude starAltitude(double latRad, double sinD, double cosD, double cosH) {
  Altitude alt{};
  alt.sinAlt = std::sin(latRad) * sinD + std::cos(latRad) * cosD * cosH;
  double g = 1 - alt.sinAlt * alt.sinAlt;
  alt.defined = !(g < 0);
  if (!alt.defined) {
    alt.trueAlt = alt.refraction = alt.apparentAlt = std::numeric_limits<double>::quiet_NaN();
    return alt;
  }
  if (g == 0) {
    alt.trueAlt = alt.sinAlt > 0 ? 90.0 : -90.0;
  } else {
    alt.trueAlt = std::atan(alt.sinAlt / std::sqrt(1 - alt.sinAlt * alt.sinAlt)) * RD;
  }
  double h = alt.trueAlt;
  // At h = 0 the tangent is of about 2.016 degrees, giving R near 27.85 arcminutes and an apparent
  // altitude near 0.464.
  alt.refraction = 0.98 / std::tan((h + 10.3 / (h + 5.11)) * DR) + 0.00185;
  if (!std::isfinite(alt.refraction)) {
    alt.refraction = 0;
  }
  alt.apparentAlt = h + alt.refraction / 60;
  return alt;
}

// Neighbouring bands agree where they meet: 95 millionths at 2 degrees, 26 at 6 and 11 at 10. At
// 20 it is still 3, then drops to none.
double altitudeScale(double h) {
  if (h > 20) {
    return 1;
  }
  double c0 = 0;
  double c1 = 0;
  double c2 = 0;
  if (h >= 6) {
    if (h > 10) {
      c0 = 35, c1 = -3.2, c2 = 0.08;
    } else {
      c0 = 86, c1 = -13.75, c2 = 0.625;
    }
  } else if (h < 2) {
    c0 = 242, c1 = -114.5, c2 = 20.5;
  } else {
    c0 = 173, c1 = -46.25, c2 = 3.625;
  }
  return ((c2 * h + c1) * h + c0) * 0.000001 + 1;
}

}  // namespace ocultacoes
