#pragma once

namespace ocultacoes {

/// The body's altitude at a site, with refraction.
struct Altitude {
  double sinAlt;       // s, sine of the true altitude
  double trueAlt;      // h, true altitude, degrees
  double refraction;   // R, arcminutes
  double apparentAlt;  // h' = h + R/60, degrees
  bool defined;        // false when rounding put s beyond +-1 (see Note 1)
};

/// True altitude, refraction and apparent altitude of the body.
///
/// Given the site's geodetic latitude (radians) and sin d, cos d, cos H of
/// the shadow axis: s = sin(phi) sin d + cos(phi) cos d cos H;
/// h = atan(s / sqrt(1 - s^2)); R = 0.98 / tan(h + 10.3/(h + 5.11)) + 0.00185
/// (arcminutes, h in degrees), applied at every altitude, also below the
/// horizon, with no clamp.
///
/// Notes:
/// 1. When rounding puts s beyond +-1 (1 - s^2 < 0) no occultation can be
///    computed from the site: `defined` is false, and h, R and h' are not
///    numbers. Every solver gives up at once on such an evaluation
///    (`AltitudeUndefined`).
/// 2. s = +-1 exactly passes: h is then +-90 degrees, the limit of the formula.
/// 3. Where the refraction formula is not finite (h = -5.11 exactly, or its
///    tangent exactly 0), R is 0.
Altitude starAltitude(double latRad, double sinD, double cosD, double cosH);

/// The altitude scale factor f >= 1 for a true altitude h in degrees:
/// 1 + (c0 + c1 h + c2 h^2) millionths in four bands at and below 20
/// degrees, exactly 1 above 20.
double altitudeScale(double trueAltDeg);

}  // namespace ocultacoes
