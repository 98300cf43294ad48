/*
 * Computes the libration and the axis position angle in one pass, with no state kept between
 * calls. The instant becomes a set of angles in argumentsAt, and physicalLibration turns those
 * into three small corrections. moonOrientation joins them to the direction of the Moon and uses
 * the corrections twice: once added to the optical libration, once to place the pole from which
 * the position angle is read. Angles are carried in degrees and converted where a sine or cosine
 * is taken, except the obliquity, which is held in radians.
 */
#include "sky/moon_orientation.hpp"

#include <algorithm>
#include <cmath>

#include "sky/angles.hpp"

namespace ocultacoes::sky {

namespace {

/// Inclination of the mean lunar equator to the ecliptic, degrees.
constexpr double kInclinationDeg = 1.54242;

double sinD(double deg) {
  return std::sin(deg * kDegToRad);
}
double cosD(double deg) {
  return std::cos(deg * kDegToRad);
}

/// The fundamental arguments of the Moon's motion, degrees (Meeus 47.2-47.6),
/// and the eccentricity factor E (47.6).
struct Arguments {
  double D, M, Mp, F, Omega, E, K1, K2;
};

Arguments argumentsAt(double jdTt) {
  // Julian centuries of 36525 days from J2000.0, negative before it: jdTt 2488070.0 gives T = 1.
  double T = (jdTt - 2451545.0) / 36525;
  double T2 = T * T;
  double T3 = T2 * T;
  double T4 = T3 * T;
  Arguments a{};
  // The angles are left unreduced: at T = 1, D is about 445565 degrees. Sines and cosines accept
  // that, and moonOrientation reduces its results.
  a.D = 297.8501921 + 445267.1114034 * T - 0.0018819 * T2 + T3 / 545868 - T4 / 113065000;
  a.M = 357.5291092 + 35999.0502909 * T - 0.0001536 * T2 + T3 / 24490000;
  a.Mp = 134.9633964 + 477198.8675055 * T + 0.0087414 * T2 + T3 / 69699 - T4 / 14712000;
  a.F = 93.2720950 + 483202.0175233 * T - 0.0036539 * T2 - T3 / 3526000 + T4 / 863310000;
  a.Omega = 125.0445479 - 1934.1362891 * T + 0.0020754 * T2 + T3 / 467441 - T4 / 60616000;
  a.E = 1 - 0.002516 * T - 0.0000074 * T2;
  a.K1 = 119.75 + 131.849 * T;
  a.K2 = 72.56 + 20.186 * T;
  return a;
}

/// The physical librations rho, sigma, tau, degrees (Meeus ch. 53).
struct Physical {
  double rho, sigma, tau;
};

Physical physicalLibration(const Arguments& a) {
  const double D = a.D, M = a.M, Mp = a.Mp, F = a.F;
  Physical p{};
  p.rho = -0.02752 * cosD(Mp) - 0.02245 * sinD(F) + 0.00684 * cosD(Mp - 2 * F) -
          0.00293 * cosD(2 * F) - 0.00085 * cosD(2 * F - 2 * D) - 0.00054 * cosD(Mp - 2 * D) -
          0.00020 * sinD(Mp + F) - 0.00020 * cosD(Mp + 2 * F) - 0.00020 * cosD(Mp - F) +
          0.00014 * cosD(Mp + 2 * F - 2 * D);
  p.sigma = -0.02816 * sinD(Mp) + 0.02244 * cosD(F) - 0.00682 * sinD(Mp - 2 * F) -
            0.00279 * sinD(2 * F) - 0.00083 * sinD(2 * F - 2 * D) + 0.00069 * sinD(Mp - 2 * D) +
            0.00040 * cosD(Mp + F) - 0.00025 * sinD(2 * Mp) - 0.00023 * sinD(Mp + 2 * F) +
            0.00020 * cosD(Mp - F) + 0.00019 * sinD(Mp - F) + 0.00013 * sinD(Mp + 2 * F - 2 * D) -
            0.00010 * cosD(Mp - 3 * F);
  // Only the sinD(M) term carries E. On the 0.00032 term, a factor 0.0025 away from 1 would change
  // less than 0.000001 degrees.
  p.tau = 0.02520 * a.E * sinD(M) + 0.00473 * sinD(2 * Mp - 2 * F) - 0.00467 * sinD(Mp) +
          0.00396 * sinD(a.K1) + 0.00276 * sinD(2 * Mp - 2 * D) + 0.00196 * sinD(a.Omega) -
          0.00183 * cosD(Mp - F) + 0.00115 * sinD(Mp - 2 * D) - 0.00096 * sinD(Mp - D) +
          0.00046 * sinD(2 * F - 2 * D) - 0.00039 * sinD(Mp - F) - 0.00032 * sinD(Mp - M - D) +
          0.00027 * sinD(2 * Mp - M - 2 * D) + 0.00023 * sinD(a.K2) - 0.00014 * sinD(2 * D) +
          0.00014 * cosD(2 * Mp - 2 * F) - 0.00012 * sinD(Mp - 2 * F) - 0.00012 * sinD(2 * Mp) +
          0.00011 * sinD(2 * Mp - 2 * M - 2 * D);
  return p;
}

}  // namespace

MoonOrientation moonOrientation(Vec3 moonFromObserver, double jdTt, double obliquityDeg,
                                double nutationLongitudeDeg) {
  Vec3 m = unit(moonFromObserver);
  double eps = obliquityDeg * kDegToRad;
  // The Moon's direction on the true ecliptic of date.
  double lambda = std::atan2(m.y * std::cos(eps) + m.z * std::sin(eps), m.x) * kRadToDeg;
  // Rounding can push the sine just past 1, where asin would return NaN, hence the clamp.
  double beta =
      std::asin(std::clamp(-m.y * std::sin(eps) + m.z * std::cos(eps), -1.0, 1.0)) * kRadToDeg;

  Arguments a = argumentsAt(jdTt);
  Physical ph = physicalLibration(a);
  const double I = kInclinationDeg;

  // Optical libration.
  double W = lambda - nutationLongitudeDeg - a.Omega;
  // atan2 keeps the quadrant, so A covers the whole turn, which the subtraction of F below needs.
  double A =
      std::atan2(sinD(W) * cosD(beta) * cosD(I) - sinD(beta) * sinD(I), cosD(W) * cosD(beta)) *
      kRadToDeg;
  // F may hold many turns: A = 100 and F = 815 differ by -715, which reduces to 5.
  double lOptical = normaliseSigned(A - a.F);
  double bOptical =
      std::asin(std::clamp(-sinD(W) * cosD(beta) * sinD(I) - sinD(beta) * cosD(I), -1.0, 1.0)) *
      kRadToDeg;
  // Physical libration.
  double lPhysical =
      -ph.tau + (ph.rho * cosD(A) + ph.sigma * sinD(A)) * std::tan(bOptical * kDegToRad);
  // The shares of rho and sigma change with A: at A = 0 the latitude takes sigma, at A = 90 it
  // takes -rho.
  double bPhysical = ph.sigma * cosD(A) - ph.rho * sinD(A);

  // The pole of the lunar equator on the true ecliptic of date, then on the
  // equator of date: Meeus's (X, Y) are its -x and y.
  double V = a.Omega + nutationLongitudeDeg + ph.sigma / sinD(I);
  // The tilt takes rho directly, whereas sigma is divided by sin I, about 0.0269, so 0.02 degrees
  // of sigma turns the node by about 0.74.
  double inc = I + ph.rho;
  Vec3 poleEcliptic{-sinD(inc) * sinD(V), sinD(inc) * cosD(V), cosD(inc)};
  Vec3 pole{poleEcliptic.x, poleEcliptic.y * std::cos(eps) - poleEcliptic.z * std::sin(eps),
            poleEcliptic.y * std::sin(eps) + poleEcliptic.z * std::cos(eps)};
  // Its position angle on the sky at the Moon's place.
  Vec3 east = unit(cross(Vec3{0, 0, 1}, m));
  // Already of unit length, since m and east are perpendicular unit vectors.
  Vec3 north = cross(m, east);
  double P = std::atan2(dot(pole, east), dot(pole, north)) * kRadToDeg;

  MoonOrientation o{};
  // Reduced again because the sum can cross the half turn: 179.99 + 0.02 becomes -179.99.
  o.librationLongitudeDeg = normaliseSigned(lOptical + lPhysical);
  o.librationLatitudeDeg = bOptical + bPhysical;
  o.axisPositionAngleDeg = normalisePositive(P);
  return o;
}

}  // namespace ocultacoes::sky
