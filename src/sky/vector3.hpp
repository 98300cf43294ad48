#pragma once

#include <cmath>

namespace ocultacoes::sky {

/// A vector of three components; units are those of its use.
struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double k, Vec3 a) {
  return {k * a.x, k * a.y, k * a.z};
}
inline double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Vec3 a) {
  return std::sqrt(dot(a, a));
}
inline Vec3 unit(Vec3 a) {
  return (1 / norm(a)) * a;
}

/// A rotation matrix, rows first.
struct Matrix3 {
  Vec3 r[3];
};
inline Vec3 operator*(const Matrix3& m, Vec3 v) {
  return {dot(m.r[0], v), dot(m.r[1], v), dot(m.r[2], v)};
}

}  // namespace ocultacoes::sky
