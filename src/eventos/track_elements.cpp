#include "eventos/track_elements.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include <fmt/format.h>

#include <optional>
#include <string>

#include "elements/element_file.hpp"
#include "ephemeris/element_fit.hpp"
#include "eventos/sky_geometry.hpp"

namespace ocultacoes::eventos {

namespace {

using ephemeris::Vec3;

constexpr double kSampleHours = 0.05;
constexpr double kHalfSpanHours = 3;
constexpr double kLeastHalfSpanHours = 2;
constexpr double kUsefulDistance = 1 + ephemeris::kMoonRadius + 0.1;

/// Least-squares a0 + a1 t + a2 t^2 through (t, f), by the normal equations
/// (t stays within +-3, so they are well conditioned), solved by Cramer's
/// rule.
std::array<double, 3> fitQuadratic(const std::vector<double>& t, const std::vector<double>& f) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, r0 = 0, r1 = 0, r2 = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    double t1 = t[i];
    double t2 = t1 * t1;
    s0 += 1, s1 += t1, s2 += t2, s3 += t2 * t1, s4 += t2 * t2;
    r0 += f[i], r1 += f[i] * t1, r2 += f[i] * t2;
  }
  auto det = [](double a, double b, double c, double d, double e, double g, double h, double i,
                double j) { return a * (e * j - g * i) - b * (d * j - g * h) + c * (d * i - e * h); };
  double D = det(s0, s1, s2, s1, s2, s3, s2, s3, s4);
  return {det(r0, s1, s2, r1, s2, s3, r2, s3, s4) / D, det(s0, r0, s2, s1, r1, s3, s2, r2, s4) / D,
          det(s0, s1, r0, s1, s2, r1, s2, s3, r2) / D};
}

double wrap360(double deg) { return deg - 360 * std::floor(deg / 360); }

}  // namespace

TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star, const Conjunction& conjunction) {
  TrackElements out{};
  double jc = conjunction.julianDayTt;
  double dateJd = std::floor(jc - 0.5) + 0.5;
  double hour = std::round((jc - dateJd) * 24);
  if (hour >= 24) {
    dateJd += 1;
    hour -= 24;
  }
  out.dateJd = dateJd;
  double t0Jd = dateJd + hour / 24;
  double tc = (jc - t0Jd) * 24;

  ElementSet& e = out.elements;
  e.T0 = hour;
  e.deltaT = eph.deltaTSeconds(jc - eph.deltaTSeconds(jc) / 86400);
  e.L0 = ephemeris::kMoonRadius;
  e.cone = 0;

  out.star = eph.starPlace(star, t0Jd);
  const ephemeris::StarPlace& place = out.star;
  double ra = place.raDeg * kDegToRad;
  double dec = place.decDeg * kDegToRad;
  Vec3 east{-std::sin(ra), std::cos(ra), 0};
  Vec3 north{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};

  // The plane coordinates of the turned Moon every 0.05 h over T0 +- 3 h;
  // the fit takes the run from the first to the last sample a site can use
  // or that lies within 2 h of the closest approach (to the next sample).
  int half = static_cast<int>(std::lround(kHalfSpanHours / kSampleHours));
  double aroundFirst = std::floor((tc - kLeastHalfSpanHours) / kSampleHours + 1e-9);
  double aroundLast = std::ceil((tc + kLeastHalfSpanHours) / kSampleHours - 1e-9);
  std::vector<double> ts;
  std::vector<double> xs;
  std::vector<double> ys;
  int first = half + 1;
  int last = -half - 1;
  for (int i = -half; i <= half; ++i) {
    double t = kSampleHours * i;
    Vec3 m = (1 / ephemeris::kEarthRadiusKm) * ephemeris::turnAsStar(place, moon.at(t0Jd + t / 24));
    ts.push_back(t);
    xs.push_back(dot(m, east));
    ys.push_back(dot(m, north));
    if (std::hypot(xs.back(), ys.back()) <= kUsefulDistance || (i >= aroundFirst && i <= aroundLast)) {
      first = std::min(first, i);
      last = std::max(last, i);
    }
  }
  auto begin = static_cast<std::ptrdiff_t>(first + half);
  auto end = static_cast<std::ptrdiff_t>(last + half + 1);
  ts = std::vector<double>(ts.begin() + begin, ts.begin() + end);
  xs = std::vector<double>(xs.begin() + begin, xs.begin() + end);
  ys = std::vector<double>(ys.begin() + begin, ys.begin() + end);
  std::array<double, 3> fx = fitQuadratic(ts, xs);
  std::array<double, 3> fy = fitQuadratic(ts, ys);
  e.x0 = fx[0], e.x1 = fx[1], e.x2 = fx[2];
  e.y0 = fy[0], e.y1 = fy[1], e.y2 = fy[2];
  out.fitStartHours = ts.front();
  out.fitEndHours = ts.back();

  // mu through the ends of the fit interval, continuous through 360.
  double muStart = eph.siderealTimeDeg(t0Jd + out.fitStartHours / 24) - place.raDeg;
  double muEnd = eph.siderealTimeDeg(t0Jd + out.fitEndHours / 24) - place.raDeg;
  double span = out.fitEndHours - out.fitStartHours;
  double siderealRate = 15.04106864;  // degrees per hour
  muEnd -= 360 * std::round(((muEnd - muStart) - siderealRate * span) / 360);
  e.mu1 = (muEnd - muStart) / span;
  e.mu0 = wrap360(muStart - e.mu1 * out.fitStartHours);
  e.d0 = place.decDeg;
  e.d1 = 0;
  e.title = ephemeris::defaultTitle(star, ephemeris::calendarDayOf(dateJd));
  e = asWritten(e);
  return out;
}

ElementSet asWritten(const ElementSet& elements) {
  ElementSet rounded = elements;
  for (double* v : {&rounded.T0, &rounded.deltaT, &rounded.L0, &rounded.cone, &rounded.x0,
                    &rounded.x1, &rounded.x2, &rounded.y0, &rounded.y1, &rounded.y2, &rounded.d0,
                    &rounded.d1, &rounded.mu0, &rounded.mu1}) {
    *v = std::stod(fmt::format("{:.13g}", *v));
  }
  std::optional<ElementSet> read = parseElements(formatElementFile(rounded));
  return read ? *read : rounded;
}

}  // namespace ocultacoes::eventos
