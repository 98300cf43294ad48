#include "eventos/conjunction_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "sky/angles.hpp"
#include "sky/interval_minimum.hpp"

namespace ocultacoes::eventos {

namespace {

/// Bracket, days, below which the least distance is found by parabolas
/// (72 minutes), and how much closer the second parabola's points lie.
constexpr double kParabolaDays = 0.05;
constexpr double kParabolaShrink = 0.01;
/// The stars are indexed by their longitude about the ecliptic pole of
/// J2000.0 (any fixed pole would do; this one keeps the Moon and the stars
/// near its equator, where the index is sharpest).
constexpr double kObliquityRad = sky::kObliquityJ2000Rad;
/// How far the Moon strays from the chord between two samples 6 hours
/// apart, Earth radii: a h^2/8 with its largest acceleration a (the Earth's
/// pull at perigee, 3.14e-6 km/s^2, and the Sun's tide, 3e-8), 187 km,
/// with room for the star's turning in that time (0.03 arcseconds).
constexpr double kSagitta = 0.0295;
/// Room, radians, for the rounding of the angles that bound the index.
constexpr double kAngleRoom = 1e-9;

using ephemeris::Vec3;

const Vec3 kPole{0, -std::sin(kObliquityRad), std::cos(kObliquityRad)};
const Vec3 kEquinox{1, 0, 0};
const Vec3 kSolstice{0, std::cos(kObliquityRad), std::sin(kObliquityRad)};

double longitudeOf(Vec3 v) {
  return std::atan2(dot(v, kSolstice), dot(v, kEquinox));
}

/// The least of `distance` over [lo, hi] (one minimum there), and where it
/// falls: golden section down to kParabolaDays, then the vertex of the
/// parabola through the squared distance at three points, twice, each
/// time closer. Over minutes the Moon's path is straight and its speed
/// even to a few parts in a million, so the squared distance is a
/// parabola in time and its vertex the minimum to far below a
/// millisecond.
template <typename Distance>
std::pair<double, double> leastDistance(const Distance& distance, double lo, double hi) {
  sky::GoldenBracket bracket = sky::goldenSection(distance, lo, hi, kParabolaDays);
  double t = bracket.best().first;
  double half = (bracket.hi - bracket.lo) / 2;
  for (int pass = 0; pass < 2; ++pass) {
    double a = distance(t - half);
    double b = distance(t);
    double c = distance(t + half);
    a *= a, b *= b, c *= c;
    double curvature = a - 2 * b + c;
    if (curvature > 0) {
      double shift = half * (a - c) / (2 * curvature);
      t += std::clamp(shift, -half, half);
    }
    // A minimum at an end of the run stays there (as at the ends of the span).
    t = std::clamp(t, lo, hi);
    half *= kParabolaShrink;
  }
  return {t, distance(t)};
}

}  // namespace

double axisDistance(Vec3 moonKm, Vec3 starUnit) {
  Vec3 across = moonKm - dot(moonKm, starUnit) * starUnit;
  return norm(across) / ephemeris::kEarthRadiusKm;
}

ConjunctionScreen::ConjunctionScreen(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                     const std::vector<ephemeris::StarRecord>& stars,
                                     double fromJdTt, double toJdTt, double reach)
    : moon_(moon), stars_(stars), fromJdTt_(fromJdTt), toJdTt_(toJdTt), reach_(reach) {
  const std::vector<Vec3>& samples = moon.samples();
  double step = moon.stepDays();
  double origin = moon.origin();
  first_ = static_cast<std::size_t>(std::max(0.0, std::floor((fromJdTt - origin) / step)));
  std::size_t last =
      std::min(samples.size() - 1, static_cast<std::size_t>(std::ceil((toJdTt - origin) / step)));
  if (first_ >= last) {
    return;
  }
  intervals_ = last - first_;
  knotFirstJd_ = sampleJd(0);
  double knotLastJd = sampleJd(intervals_);
  int knots = static_cast<int>(std::ceil((knotLastJd - knotFirstJd_) / kStarKnotDays)) + 1;
  knots = std::max(knots, 2);
  knotStepDays_ = (knotLastJd - knotFirstJd_) / (knots - 1);
  if (!(knotStepDays_ > 0)) {
    knotStepDays_ = 1;
  }
  for (int i = 0; i < knots; ++i) {
    frames_.push_back(eph.placeFrame(knotFirstJd_ + knotStepDays_ * i));
  }
  // Piece p holds the intervals that start in the knot cell p.
  auto cells = static_cast<std::size_t>(knots - 1);
  pieceStart_.assign(cells + 1, intervals_);
  pieceStart_[0] = 0;
  std::size_t k = 0;
  for (std::size_t p = 1; p < cells; ++p) {
    while (k < intervals_ &&
           (sampleJd(k) - knotFirstJd_) / knotStepDays_ < static_cast<double>(p)) {
      ++k;
    }
    pieceStart_[p] = k;
  }
  windows_.resize(stars.size());
}

double ConjunctionScreen::sampleJd(std::size_t k) const {
  return moon_.origin() + moon_.stepDays() * static_cast<double>(first_ + k);
}

double ConjunctionScreen::laterFrom(std::size_t p) const {
  return p + 1 < pieces() ? sampleJd(pieceStart_[p + 1]) : toJdTt_ + 1e9;
}

void ConjunctionScreen::slideWindows(std::size_t p) {
  // The cells before and after the piece: a run may start a little before
  // it (to be skipped) or end a little after it.
  std::size_t lo = p > 0 ? p - 1 : 0;
  std::size_t hi = std::min(frames_.size() - 1, p + 2);
  for (std::size_t s = 0; s < stars_.size(); ++s) {
    Window& w = windows_[s];
    Window next;
    next.base = lo;
    next.count = hi - lo + 1;
    for (std::size_t i = lo; i <= hi; ++i) {
      bool held = w.count > 0 && i >= w.base && i < w.base + w.count;
      next.places[i - lo] =
          held ? w.places[i - w.base] : ephemeris::starPlace(stars_[s], frames_[i]).unaberrated;
    }
    w = next;
  }
}

Vec3 ConjunctionScreen::starDirection(std::size_t star, double jd) const {
  const Window& w = windows_[star];
  double u = (jd - knotFirstJd_) / knotStepDays_;
  double cell = std::clamp(std::floor(u), 0.0, static_cast<double>(frames_.size() - 2));
  double s = std::clamp(u - cell, 0.0, 1.0);
  auto i = static_cast<std::size_t>(cell);
  if (i < w.base || i + 1 >= w.base + w.count) {
    throw std::logic_error("star direction outside the piece searched");
  }
  return unit((1 - s) * w.places[i - w.base] + s * w.places[i + 1 - w.base]);
}

std::vector<ScreenedConjunction> ConjunctionScreen::search(std::size_t p) {
  std::vector<ScreenedConjunction> found;
  if (p >= pieces()) {
    return found;
  }
  slideWindows(p);
  const std::vector<Vec3>& samples = moon_.samples();
  const std::size_t n = intervals_;
  const std::size_t k0 = pieceStart_[p];
  const std::size_t k1 = pieceStart_[p + 1];
  const double slack = kMaxAxisSpeed * moon_.stepDays();

  // Each star's cap over the piece and its neighbours, and the stars in
  // order of the longitude of the cap's centre.
  const std::size_t count = stars_.size();
  std::vector<Vec3> centre(count);
  std::vector<double> radius(count);
  double widest = 0;
  for (std::size_t s = 0; s < count; ++s) {
    const Window& w = windows_[s];
    Vec3 sum{0, 0, 0};
    for (std::size_t i = 0; i < w.count; ++i) {
      sum = sum + w.places[i];
    }
    centre[s] = unit(sum);
    double r = 0;
    for (std::size_t i = 0; i < w.count; ++i) {
      r = std::max(r, std::acos(std::clamp(dot(centre[s], w.places[i]), -1.0, 1.0)));
    }
    radius[s] = r + kAngleRoom;
    widest = std::max(widest, radius[s]);
  }
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0U);
  std::vector<double> longitude(count);
  for (std::size_t s = 0; s < count; ++s) {
    longitude[s] = longitudeOf(centre[s]);
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return longitude[a] < longitude[b] || (longitude[a] == longitude[b] && a < b);
  });
  std::vector<double> sortedLongitude(count);
  for (std::size_t i = 0; i < count; ++i) {
    sortedLongitude[i] = longitude[order[i]];
  }

  // The samples of the piece at which a star may be near the axis.
  const double near = reach_ + slack / 2;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates;  // star, interval index
  auto consider = [&](std::size_t from, std::size_t to, Vec3 u, double theta, std::size_t j) {
    for (std::size_t i = from; i < to; ++i) {
      std::uint32_t s = order[i];
      double angle = theta + radius[s];
      if (angle >= sky::kPi || dot(u, centre[s]) >= std::cos(angle) - kAngleRoom) {
        candidates.emplace_back(s, static_cast<std::uint32_t>(j));
      }
    }
  };
  for (std::size_t j = k0; j <= k1 && j <= n; ++j) {
    Vec3 m = samples[first_ + j];
    double distance = norm(m) / ephemeris::kEarthRadiusKm;
    Vec3 u = unit(m);
    double theta = distance > near ? std::asin(near / distance) + kAngleRoom : sky::kPi;
    double capRadius = theta + widest;
    double latitude = std::asin(std::clamp(dot(u, kPole), -1.0, 1.0));
    double half = sky::kPi;
    if (capRadius + std::fabs(latitude) < sky::kPi / 2) {
      half = std::asin(std::min(1.0, std::sin(capRadius) / std::cos(latitude))) + kAngleRoom;
    }
    if (half >= sky::kPi) {
      consider(0, count, u, theta, j);
      continue;
    }
    double centreLongitude = longitudeOf(u);
    auto lower = [&](double x) {
      return static_cast<std::size_t>(
          std::lower_bound(sortedLongitude.begin(), sortedLongitude.end(), x) -
          sortedLongitude.begin());
    };
    auto upper = [&](double x) {
      return static_cast<std::size_t>(
          std::upper_bound(sortedLongitude.begin(), sortedLongitude.end(), x) -
          sortedLongitude.begin());
    };
    double a = centreLongitude - half;
    double b = centreLongitude + half;
    if (a < -sky::kPi) {
      consider(lower(a + 2 * sky::kPi), count, u, theta, j);
      consider(0, upper(b), u, theta, j);
    } else if (b > sky::kPi) {
      consider(lower(a), count, u, theta, j);
      consider(0, upper(b - 2 * sky::kPi), u, theta, j);
    } else {
      consider(lower(a), upper(b), u, theta, j);
    }
  }
  std::sort(candidates.begin(), candidates.end());

  // Each star's runs of intervals near its candidate samples; an interval
  // none of whose ends is a candidate cannot pass the bound (see above).
  for (std::size_t c = 0; c < candidates.size();) {
    std::size_t star = candidates[c].first;
    std::size_t end = c;
    while (end < candidates.size() && candidates[end].first == star) {
      ++end;
    }
    // The distance at a sample, formed once for the star.
    struct Known {
      std::size_t sample;
      double distance;
      bool front;
    };
    std::vector<Known> known;
    auto distanceAt = [&](std::size_t k, bool& front) {
      for (const Known& e : known) {
        if (e.sample == k) {
          front = e.front;
          return e.distance;
        }
      }
      Vec3 s = starDirection(star, sampleJd(k));
      const Vec3& m = samples[first_ + k];
      front = dot(m, s) > 0;
      double d = axisDistance(m, s);
      known.push_back({k, d, front});
      return d;
    };
    auto mayReach = [&](std::size_t k) {
      bool frontA = false;
      bool frontB = false;
      double a = distanceAt(k, frontA);
      double b = distanceAt(k + 1, frontB);
      return (frontA || frontB) && (a + b - slack) / 2 <= reach_;
    };
    auto distance = [&](double jd) { return axisDistance(moon_.at(jd), starDirection(star, jd)); };
    std::size_t covered = 0;  // intervals before this one are already searched
    for (std::size_t i = c; i < end; ++i) {
      std::size_t j = candidates[i].second;
      for (std::size_t k = j > 0 ? j - 1 : 0; k <= j; ++k) {
        if (k < covered || k < k0 || k >= k1 || k >= n || !mayReach(k)) {
          continue;
        }
        std::size_t start = k;
        while (start > 0 && mayReach(start - 1)) {
          --start;
        }
        std::size_t stop = k;
        while (stop + 1 < n && mayReach(stop + 1)) {
          ++stop;
        }
        covered = stop + 1;
        if (start < k0) {
          continue;  // the previous piece's run
        }
        // A run that cannot come within reach needs no search: between two
        // samples the Moon stays within kSagitta of the chord joining them.
        double bound = 1e300;
        for (std::size_t k = start; k <= stop && bound > reach_; ++k) {
          Vec3 s = starDirection(star, (sampleJd(k) + sampleJd(k + 1)) / 2);
          Vec3 a = samples[first_ + k] - dot(samples[first_ + k], s) * s;
          Vec3 b = samples[first_ + k + 1] - dot(samples[first_ + k + 1], s) * s;
          Vec3 ab = b - a;
          double length = dot(ab, ab);
          double along = length > 0 ? std::clamp(-dot(a, ab) / length, 0.0, 1.0) : 0.0;
          bound = std::min(bound, norm(a + along * ab) / ephemeris::kEarthRadiusKm - kSagitta);
        }
        if (bound > reach_) {
          continue;
        }
        auto [t, d] = leastDistance(distance, sampleJd(start), sampleJd(stop + 1));
        if (d <= reach_ && t >= fromJdTt_ && t < toJdTt_) {
          found.push_back({star, t, d});
        }
      }
    }
    c = end;
  }
  std::sort(
      found.begin(), found.end(), [](const ScreenedConjunction& a, const ScreenedConjunction& b) {
        return a.julianDayTt < b.julianDayTt || (a.julianDayTt == b.julianDayTt && a.star < b.star);
      });
  return found;
}

std::vector<ScreenedConjunction> findConjunctions(const SampledTrack& moon,
                                                  const ephemeris::Ephemeris& eph,
                                                  const ephemeris::StarRecord& star,
                                                  std::size_t starIndex, double fromJdTt,
                                                  double toJdTt, double reach) {
  std::vector<ephemeris::StarRecord> one{star};
  ConjunctionScreen screen(moon, eph, one, fromJdTt, toJdTt, reach);
  std::vector<ScreenedConjunction> all;
  for (std::size_t p = 0; p < screen.pieces(); ++p) {
    for (ScreenedConjunction c : screen.search(p)) {
      c.star = starIndex;
      all.push_back(c);
    }
  }
  std::sort(all.begin(), all.end(), [](const ScreenedConjunction& a, const ScreenedConjunction& b) {
    return a.julianDayTt < b.julianDayTt;
  });
  return all;
}

}  // namespace ocultacoes::eventos
