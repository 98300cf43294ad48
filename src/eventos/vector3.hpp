#pragma once

#include <cmath>

namespace ocultacoes::eventos {

/// Degree conversions at full precision: the search works on ephemeris
/// positions and keeps none of the calculator's historical constants.
inline constexpr double kDegToRad = 3.141592653589793238462643383279502884 / 180;
inline constexpr double kRadToDeg = 180 / 3.141592653589793238462643383279502884;

/// A vector of three components in a right-handed equatorial frame
/// (x toward the equinox, z toward the pole); the unit is stated where it
/// is used.
struct Vector3 {
  double x, y, z;
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(double k, Vector3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Vector3 a) { return std::sqrt(dot(a, a)); }
inline Vector3 unit(Vector3 a) { return (1 / norm(a)) * a; }

/// The unit vector of a right ascension and declination, degrees.
Vector3 unitFromRaDec(double raDeg, double decDeg);

}  // namespace ocultacoes::eventos
