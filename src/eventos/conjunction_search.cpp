#include "eventos/conjunction_search.hpp"

#include <algorithm>
#include <cmath>

namespace ocultacoes::eventos {

namespace {

constexpr double kGoldenToleranceDays = 1e-7;

using ephemeris::Vec3;

/// The star's geometric direction, interpolated between places
/// kStarKnotDays apart (see there for what the straight line leaves out).
class StarTrack {
 public:
  StarTrack(const ephemeris::Ephemeris& eph, const ephemeris::StarRecord& star, double fromJd,
            double toJd)
      : firstJd_(fromJd) {
    int knots = static_cast<int>(std::ceil((toJd - fromJd) / kStarKnotDays)) + 1;
    knots = std::max(knots, 2);
    stepDays_ = (toJd - fromJd) / (knots - 1);
    if (!(stepDays_ > 0)) {
      stepDays_ = 1;
    }
    for (int i = 0; i < knots; ++i) {
      places_.push_back(eph.starPlace(star, fromJd + stepDays_ * i).unaberrated);
    }
  }

  Vec3 at(double jd) const {
    double u = (jd - firstJd_) / stepDays_;
    double cell = std::clamp(std::floor(u), 0.0, static_cast<double>(places_.size() - 2));
    double s = std::clamp(u - cell, 0.0, 1.0);
    auto i = static_cast<std::size_t>(cell);
    return unit((1 - s) * places_[i] + s * places_[i + 1]);
  }

 private:
  double firstJd_;
  double stepDays_;
  std::vector<Vec3> places_;
};

/// The minimum of the axis distance over [a, b] by golden section.
Conjunction minimumIn(const SampledTrack& moon, const StarTrack& starTrack, std::size_t starIndex,
                      double a, double b) {
  auto distance = [&](double jd) { return axisDistance(moon.at(jd), starTrack.at(jd)); };
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double c = b - ratio * (b - a);
  double d = a + ratio * (b - a);
  double fc = distance(c);
  double fd = distance(d);
  while (b - a > kGoldenToleranceDays) {
    if (fc < fd) {
      b = d, d = c, fd = fc;
      c = b - ratio * (b - a);
      fc = distance(c);
    } else {
      a = c, c = d, fc = fd;
      d = a + ratio * (b - a);
      fd = distance(d);
    }
  }
  double t = (a + b) / 2;
  return {starIndex, t, distance(t)};
}

}  // namespace

double axisDistance(Vec3 moonKm, Vec3 starUnit) {
  Vec3 across = moonKm - dot(moonKm, starUnit) * starUnit;
  return norm(across) / ephemeris::kEarthRadiusKm;
}

std::vector<Conjunction> findConjunctions(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                          const ephemeris::StarRecord& star, std::size_t starIndex,
                                          double fromJdTt, double toJdTt, double reach) {
  std::vector<Conjunction> found;
  const std::vector<Vec3>& samples = moon.samples();
  double step = moon.stepDays();
  double origin = moon.origin();
  auto first = static_cast<std::size_t>(std::max(0.0, std::floor((fromJdTt - origin) / step)));
  auto last = std::min(samples.size() - 1,
                       static_cast<std::size_t>(std::ceil((toJdTt - origin) / step)));
  if (first >= last) {
    return found;
  }
  StarTrack starTrack(eph, star, origin + step * static_cast<double>(first),
                      origin + step * static_cast<double>(last));
  double slack = kMaxAxisSpeed * step;

  std::vector<double> distance(last - first + 1);
  std::vector<bool> front(last - first + 1);
  for (std::size_t i = first; i <= last; ++i) {
    double jd = origin + step * static_cast<double>(i);
    Vec3 s = starTrack.at(jd);
    distance[i - first] = axisDistance(samples[i], s);
    front[i - first] = dot(samples[i], s) > 0;
  }

  // Runs of intervals that may hold a distance within reach.
  std::size_t i = 0;
  std::size_t n = last - first;
  while (i < n) {
    auto mayReach = [&](std::size_t k) {
      return (front[k] || front[k + 1]) && (distance[k] + distance[k + 1] - slack) / 2 <= reach;
    };
    if (!mayReach(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < n && mayReach(j + 1)) {
      ++j;
    }
    double a = origin + step * static_cast<double>(first + i);
    double b = origin + step * static_cast<double>(first + j + 1);
    Conjunction c = minimumIn(moon, starTrack, starIndex, a, b);
    if (c.minimumDistance <= reach && c.julianDayTt >= fromJdTt && c.julianDayTt < toJdTt) {
      found.push_back(c);
    }
    i = j + 1;
  }
  return found;
}

}  // namespace ocultacoes::eventos
