#include "ephemeris/element_fit.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "elements/element_file.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "sky/angles.hpp"
#include "sky/interval_minimum.hpp"

namespace ocultacoes::ephemeris {
namespace {

using sky::kArcsecondsPerRadian;
using sky::normalisePositive;
using sky::normaliseSigned;
constexpr double kDegree = sky::kDegToRad;

double axisDistanceSquared(const Ephemeris& eph, const StarPlace& place, double jdTt) {
  Vec3 moon = turnAsStar(place, eph.moonEarthRadii(jdTt));
  Vec3 along = dot(moon, place.apparent) * place.apparent;
  Vec3 across = moon - along;
  // Behind the Earth the projection means nothing: count it as far.
  return dot(moon, place.apparent) > 0 ? dot(across, across) : 1e12;
}

// The instant of the least axis distance in [a, b] (JD TT), to about 1 ms.
double closestIn(const Ephemeris& eph, const StarPlace& place, double a, double b) {
  sky::GoldenBracket bracket = sky::goldenSection(
      [&](double jdTt) { return axisDistanceSquared(eph, place, jdTt); }, a, b, 1e-8);
  return (bracket.lo + bracket.hi) / 2;
}

// Least squares of samples (t, v) by a polynomial of `degree` (1 or 2) in t,
// for several series v over the same t at once: normal equations, solved
// by Gaussian elimination with pivoting. Each series gets the bits it would
// get alone: the sums, the pivots and the row operations are the same.
template <std::size_t Series>
std::array<std::array<double, 3>, Series> leastSquares(
    const std::vector<double>& t, const std::array<const std::vector<double>*, Series>& v,
    int degree) {
  int n = degree + 1;
  double a[3][3 + Series] = {};
  for (std::size_t k = 0; k < t.size(); ++k) {
    double powers[5] = {1, t[k], t[k] * t[k], t[k] * t[k] * t[k], t[k] * t[k] * t[k] * t[k]};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) a[i][j] += powers[i + j];
      for (std::size_t q = 0; q < Series; ++q)
        a[i][n + static_cast<int>(q)] += powers[i] * (*v[q])[k];
    }
  }
  const int width = n + static_cast<int>(Series);
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    for (int j = 0; j < width; ++j) std::swap(a[col][j], a[pivot][j]);
    for (int r = col + 1; r < n; ++r) {
      double f = a[r][col] / a[col][col];
      for (int j = col; j < width; ++j) a[r][j] -= f * a[col][j];
    }
  }
  std::array<std::array<double, 3>, Series> out{};
  for (std::size_t q = 0; q < Series; ++q) {
    std::array<double, 3>& c = out[q];
    for (int i = n - 1; i >= 0; --i) {
      double s = a[i][n + static_cast<int>(q)];
      for (int j = i + 1; j < n; ++j) s -= a[i][j] * c[static_cast<std::size_t>(j)];
      c[static_cast<std::size_t>(i)] = s / a[i][i];
    }
  }
  return out;
}

}  // namespace

AxisPoint axisFor(const StarPlace& place, Vec3 moonEarthRadii, double jdTt, double siderealDeg) {
  Vec3 moon = turnAsStar(place, moonEarthRadii);
  double a = place.raDeg * kDegree;
  double d = place.decDeg * kDegree;
  Vec3 east{-std::sin(a), std::cos(a), 0};
  Vec3 north{-std::sin(d) * std::cos(a), -std::sin(d) * std::sin(a), std::cos(d)};
  AxisPoint p;
  p.jdTt = jdTt;
  p.x = dot(moon, east);
  p.y = dot(moon, north);
  p.dDeg = place.decDeg;
  p.muDeg = normalisePositive(siderealDeg - place.raDeg);
  p.moonDistance = norm(moon);
  return p;
}

AxisPoint shadowAxisAt(const Ephemeris& eph, const StarRecord& star, double jdTt) {
  return axisFor(eph.starPlace(star, jdTt), eph.moonEarthRadii(jdTt), jdTt,
                 eph.siderealTimeDeg(jdTt));
}

StarConjunction findConjunction(const Ephemeris& eph, const StarRecord& star, double jdTtNear) {
  StarPlace place = eph.starPlace(star, jdTtNear);
  double epsilon = eph.obliquityDeg(jdTtNear) * kDegree;
  Vec3 eclipticPole{0, -std::sin(epsilon), std::cos(epsilon)};
  double latitude = std::asin(dot(place.apparent, eclipticPole)) / kDegree;
  if (std::fabs(latitude) > kReachableLatitudeDeg) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "a estrela está a %.1f graus da eclíptica: a Lua nunca passa a menos de %.0f "
                  "graus dela",
                  latitude, kReachableLatitudeDeg);
    throw EphemerisError(text);
  }

  // Local minima of the Moon's distance from the star, sampled every 6 h
  // (the Moon moves about 3 degrees in that time), over a little more than
  // half a sidereal month on either side.
  constexpr double kStep = 0.25;
  const int count = static_cast<int>(std::ceil((kHalfSiderealMonthDays + 1) / kStep));
  // Near the ends of the ephemeris files part of that span is missing: the
  // samples there are left out (NaN), so that a conjunction inside the files
  // is still found; the instant asked for must itself be inside them.
  eph.moonEarthRadii(jdTtNear);
  std::vector<double> closeness;  // cosine of the separation
  bool beyondFiles = false;
  for (int i = -count; i <= count; ++i) {
    try {
      Vec3 moon = turnAsStar(place, eph.moonEarthRadii(jdTtNear + i * kStep));
      closeness.push_back(dot(unit(moon), place.apparent));
    } catch (const EphemerisError&) {
      closeness.push_back(std::nan(""));
      beyondFiles = true;
    }
  }
  std::optional<StarConjunction> best;
  for (std::size_t i = 1; i + 1 < closeness.size(); ++i) {
    if (!(closeness[i] >= closeness[i - 1] && closeness[i] > closeness[i + 1])) continue;
    double centre = jdTtNear + (static_cast<double>(i) - count) * kStep;
    double jd = closestIn(eph, place, centre - kStep, centre + kStep);
    // Once more with the star as it stands then.
    StarPlace there = eph.starPlace(star, jd);
    jd = closestIn(eph, there, jd - 0.02, jd + 0.02);
    if (std::fabs(jd - jdTtNear) > kHalfSiderealMonthDays) continue;
    if (best && std::fabs(jd - jdTtNear) >= std::fabs(best->jdTt - jdTtNear)) continue;
    there = eph.starPlace(star, jd);
    best = StarConjunction{jd, std::sqrt(axisDistanceSquared(eph, there, jd)), there};
  }
  if (!best && beyondFiles) {
    throw EphemerisError(
        "nenhuma conjunção da Lua com a estrela a menos de meio mês sideral dentro do intervalo "
        "dos "
        "arquivos de efemérides (parte desse meio mês fica fora deles)");
  }
  if (!best) {
    throw EphemerisError("nenhuma conjunção da Lua com a estrela a menos de meio mês sideral");
  }
  return *best;
}

std::string defaultTitle(const StarRecord& star, const sky::CalendarDate& day) {
  const std::string head = "Ocultacao de ";
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on " " + std::string.
  std::string date = " ";
  date += sky::formatIsoDate(day);
  std::string name = displayName(star);
  // The date must stay in the file's title: the star's part gives way, cut
  // before a character, never inside one.
  const std::size_t room = kMaxElementTitleBytes - head.size() - date.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return head + name + date;
}

FitEpoch fitEpochOf(double jdTt) {
  FitEpoch epoch;
  // The whole TT hour nearest to the closest approach, on its day (0 h TT is
  // at a half-integer JD).
  epoch.jdDay = std::floor(jdTt - 0.5) + 0.5;
  epoch.T0 = std::round((jdTt - epoch.jdDay) * 24);
  if (epoch.T0 >= 24) {
    epoch.jdDay += 1;
    epoch.T0 -= 24;
  }
  epoch.day = sky::calendarDate(epoch.jdDay);
  return epoch;
}

ElementFit fitElements(const Ephemeris& eph, const StarRecord& star, double jdTtNear,
                       const ElementFitOptions& options) {
  AxisSampler exact = [&](double jdTt) { return shadowAxisAt(eph, star, jdTt); };
  ElementFit fit = fitElementsFrom(exact, eph, star, findConjunction(eph, star, jdTtNear), options);
  fit.residuals = measureResiduals(eph, star, fit.elements, fit);
  fit.path = classifyPath(fit.elements);
  return fit;
}

ElementFit fitElementsFrom(const AxisSampler& axis, const Ephemeris& eph, const StarRecord& star,
                           const StarConjunction& conjunction, const ElementFitOptions& options) {
  ElementFit fit;
  fit.conjunction = conjunction;
  double jc = conjunction.jdTt;
  FitEpoch epoch = fitEpochOf(jc);
  fit.jdDay = epoch.jdDay;
  fit.day = epoch.day;
  double T0 = epoch.T0;
  double tc = (jc - fit.jdDay) * 24 - T0;  // closest approach, hours from T0

  ElementSet& e = fit.elements;
  e.title = options.title.empty() ? defaultTitle(star, fit.day) : options.title;
  e.T0 = T0;
  fit.deltaTDefault = !options.deltaTSeconds.has_value() && !eph.fixedDeltaT().has_value();
  // The library's TT - UT is a prediction good to a tenth of a second or
  // so: kept to the millisecond.
  e.deltaT = options.deltaTSeconds
                 ? *options.deltaTSeconds
                 : std::round(eph.deltaTSeconds(jc - eph.deltaTSeconds(jc) / 86400) * 1000) / 1000;
  e.L0 = options.L0;
  e.cone = options.cone;

  // Samples of T0 +- halfSpan; kept where a site can use them.
  const int half = static_cast<int>(std::lround(options.halfSpanHours / options.stepHours));
  const double reach = 1 + options.L0 + options.marginRadii;
  std::vector<AxisPoint> all;
  std::vector<double> times;
  all.reserve(static_cast<std::size_t>(2 * half + 1));
  times.reserve(all.capacity());
  for (int i = -half; i <= half; ++i) {
    double t = i * options.stepHours;
    double jd = fit.jdDay + (T0 + t) / 24;
    all.push_back(axis(jd));
    times.push_back(t);
  }
  // The hours around the closest approach, out to the next samples.
  double aroundFirst = std::floor((tc - options.aroundHours) / options.stepHours + 1e-9);
  double aroundLast = std::ceil((tc + options.aroundHours) / options.stepHours - 1e-9);
  std::size_t first = all.size(), last = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    double k = static_cast<double>(i) - half;
    bool near = std::hypot(all[i].x, all[i].y) <= reach || (k >= aroundFirst && k <= aroundLast);
    if (near) {
      first = std::min(first, i);
      last = std::max(last, i);
    }
  }
  std::vector<double> t, x, y, d, mu;
  for (std::vector<double>* v : {&t, &x, &y, &d, &mu}) {
    v->reserve(first <= last ? last + 1 - first : 0);
  }
  double previousMu = 0;
  for (std::size_t i = first; i <= last; ++i) {
    t.push_back(times[i]);
    x.push_back(all[i].x);
    y.push_back(all[i].y);
    d.push_back(all[i].dDeg);
    // Continuous through 360.
    double m = all[i].muDeg;
    if (!mu.empty()) m = previousMu + normaliseSigned(m - previousMu);
    mu.push_back(m);
    previousMu = m;
  }
  fit.fitStart = times[first];
  fit.fitEnd = times[last];
  fit.samples = static_cast<int>(t.size());

  auto [cx, cy] = leastSquares<2>(t, {&x, &y}, 2);
  auto [cd, cm] = leastSquares<2>(t, {&d, &mu}, 1);
  e.x0 = cx[0], e.x1 = cx[1], e.x2 = cx[2];
  e.y0 = cy[0], e.y1 = cy[1], e.y2 = cy[2];
  e.d0 = cd[0], e.d1 = cd[1];
  e.mu0 = normalisePositive(cm[0]), e.mu1 = cm[1];

  // 13 significant digits: the reader of elements files turns a number of
  // more than 18 digits, leading zeros included, into 0, and the shortest
  // text of a double has up to 17 digits and sometimes leading zeros
  // ("0.008337101319604962" has 19). 1e-13 of the shadow's place is far
  // below the ephemeris' own accuracy.
  // (to_chars and from_chars: the digits of %.13g and strtod's reading of
  // them, correctly rounded both ways, without the locale's cost.)
  for (double* v : {&e.T0, &e.deltaT, &e.L0, &e.cone, &e.x0, &e.x1, &e.x2, &e.y0, &e.y1, &e.y2,
                    &e.d0, &e.d1, &e.mu0, &e.mu1}) {
    char text[32];
    std::to_chars_result written =
        std::to_chars(text, text + sizeof text, *v, std::chars_format::general, 13);
    std::from_chars(text, written.ptr, *v);
  }
  return fit;
}

Residuals measureResiduals(const Ephemeris& eph, const StarRecord& star, const ElementSet& e,
                           const ElementFit& fit, double stepHours) {
  return measureResidualsFrom([&](double jdTt) { return shadowAxisAt(eph, star, jdTt); }, e, fit,
                              stepHours);
}

Residuals measureResidualsFrom(const AxisSampler& exactAxis, const ElementSet& e,
                               const ElementFit& fit, double stepHours) {
  Residuals r;
  int steps = static_cast<int>(std::lround((fit.fitEnd - fit.fitStart) / stepHours));
  for (int i = 0; i <= steps; ++i) {
    double t = fit.fitStart + i * stepHours;
    AxisPoint exact = exactAxis(fit.jdDay + (e.T0 + t) / 24);
    double axis = std::hypot(quadraticAt(e.x0, e.x1, e.x2, t) - exact.x,
                             quadraticAt(e.y0, e.y1, e.y2, t) - exact.y);
    double dd = quadraticAt(e.d0, e.d1, 0, t) - exact.dDeg;
    double dmu = normaliseSigned(quadraticAt(e.mu0, e.mu1, 0, t) - exact.muDeg) *
                 std::cos(exact.dDeg * kDegree);
    double turn = std::hypot(dd, dmu) * kDegree;  // radians
    r.axisArcsec = std::max(r.axisArcsec, axis / exact.moonDistance * kArcsecondsPerRadian);
    r.orientationArcsec = std::max(r.orientationArcsec, turn * kArcsecondsPerRadian);
    // A site one Earth radius from the centre moves by `turn` Earth radii.
    double both = (axis + turn) / exact.moonDistance * kArcsecondsPerRadian;
    if (both > r.largestArcsec) {
      r.largestArcsec = both;
      r.atHours = t;
    }
    ++r.points;
  }
  return r;
}

}  // namespace ocultacoes::ephemeris
