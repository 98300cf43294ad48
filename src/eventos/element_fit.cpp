#include "eventos/element_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ocultacoes::eventos {

namespace {

constexpr double kSampleHours = 0.05;
constexpr double kHalfSpanHours = 3;
constexpr double kLeastHalfSpanHours = 2;
constexpr double kUsefulDistance = 1.5;  // Earth radii: 1 + L0 and a margin
constexpr double kArcsecPerRadian = 206264.80624709636;

/// Turns v by the rotation that takes unit vector `from` into unit vector
/// `to` (about their common normal).
Vector3 rotateLike(Vector3 v, Vector3 from, Vector3 to) {
  Vector3 axis = cross(from, to);
  double s = norm(axis);
  double c = dot(from, to);
  if (s == 0) {
    return v;
  }
  Vector3 k = (1 / s) * axis;
  return c * v + s * cross(k, v) + ((1 - c) * dot(k, v)) * k;
}

/// Least-squares a0 + a1 t + a2 t^2 through (t, f), by the normal equations
/// (t stays within +-3, so they are well conditioned).
std::array<double, 3> fitQuadratic(const std::vector<double>& t, const std::vector<double>& f) {
  double s[5] = {0, 0, 0, 0, 0};
  double r[3] = {0, 0, 0};
  for (std::size_t i = 0; i < t.size(); ++i) {
    double p = 1;
    for (int k = 0; k < 5; ++k) {
      s[k] += p;
      if (k < 3) {
        r[k] += p * f[i];
      }
      p *= t[i];
    }
  }
  double m[3][4] = {{s[0], s[1], s[2], r[0]}, {s[1], s[2], s[3], r[1]}, {s[2], s[3], s[4], r[2]}};
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row) {
      if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) {
        pivot = row;
      }
    }
    std::swap(m[col], m[pivot]);
    for (int row = 0; row < 3; ++row) {
      if (row != col) {
        double k = m[row][col] / m[col][col];
        for (int c = col; c < 4; ++c) {
          m[row][c] -= k * m[col][c];
        }
      }
    }
  }
  return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

double wrap360(double deg) {
  double r = std::fmod(deg, 360.0);
  return r < 0 ? r + 360 : r;
}

}  // namespace

FittedElements fitElements(const SampledTrack& moon, const SkySource& sky,
                           const CatalogueStar& star, const Conjunction& conjunction) {
  FittedElements out{};
  // The date of the closest approach and the whole hour nearest to it.
  double dateJd = std::floor(conjunction.julianDayTt - 0.5) + 0.5;
  double hour = std::round((conjunction.julianDayTt - dateJd) * 24);
  if (hour >= 24) {
    dateJd += 1;
    hour -= 24;
  }
  out.dateJd = dateJd;
  double t0Jd = dateJd + hour / 24;
  double tc = (conjunction.julianDayTt - t0Jd) * 24;

  ElementSet& e = out.elements;
  e.T0 = hour;
  e.deltaT = sky.deltaT(t0Jd);
  e.L0 = kMoonRadius;
  e.cone = 0;

  out.star = sky.star(star, t0Jd);
  Vector3 s = out.star.apparent;
  double ra = std::atan2(s.y, s.x);
  double dec = std::asin(std::clamp(s.z, -1.0, 1.0));
  Vector3 xHat{-std::sin(ra), std::cos(ra), 0};
  Vector3 yHat{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};

  // The plane coordinates of the turned Moon every 0.05 h over T0 +- 3 h.
  int steps = static_cast<int>(std::lround(2 * kHalfSpanHours / kSampleHours));
  std::vector<double> ts;
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i <= steps; ++i) {
    double t = -kHalfSpanHours + kSampleHours * i;
    Vector3 m = rotateLike(moon.at(t0Jd + t / 24).position, out.star.geometric, s);
    double x = dot(m, xHat) / kEarthRadiusKm;
    double y = dot(m, yHat) / kEarthRadiusKm;
    bool nearCentre = std::hypot(x, y) <= kUsefulDistance;
    bool nearApproach = std::fabs(t - tc) <= kLeastHalfSpanHours + 1e-9;
    if (nearCentre || nearApproach) {
      ts.push_back(t);
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  std::array<double, 3> fx = fitQuadratic(ts, xs);
  std::array<double, 3> fy = fitQuadratic(ts, ys);
  e.x0 = fx[0], e.x1 = fx[1], e.x2 = fx[2];
  e.y0 = fy[0], e.y1 = fy[1], e.y2 = fy[2];
  out.fitStartHours = ts.front();
  out.fitEndHours = ts.back();
  double worst = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    double dx = quadraticAt(e.x0, e.x1, e.x2, ts[i]) - xs[i];
    double dy = quadraticAt(e.y0, e.y1, e.y2, ts[i]) - ys[i];
    worst = std::max(worst, std::hypot(dx, dy));
  }
  // A plane offset of 1 Earth radius is 1/distance radians at the Moon.
  double moonDistance = norm(moon.at(t0Jd).position) / kEarthRadiusKm;
  out.largestResidual = worst / moonDistance * kArcsecPerRadian;

  // d and mu: GAST at the UT numerically equal to T0 + t.
  double raDeg = wrap360(ra * kRadToDeg);
  double muStart = sky.siderealTime(t0Jd + out.fitStartHours / 24) - raDeg;
  double muEnd = sky.siderealTime(t0Jd + out.fitEndHours / 24) - raDeg;
  double span = out.fitEndHours - out.fitStartHours;
  // The hour angle grows 15.04 degrees an hour; undo a wrap of 360 in between.
  double turns = std::round(((muEnd - muStart) - 15.041068 * span) / 360);
  muEnd -= 360 * turns;
  e.mu1 = (muEnd - muStart) / span;
  e.mu0 = wrap360(muStart - e.mu1 * out.fitStartHours);
  e.d0 = dec * kRadToDeg;
  e.d1 = 0;
  return out;
}

}  // namespace ocultacoes::eventos
