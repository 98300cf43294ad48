#include "eventos/sampled_track.hpp"

#include <algorithm>
#include <cmath>

namespace ocultacoes::eventos {

namespace {
constexpr int kPoints = 6;
constexpr int kExtra = kPoints / 2;
}  // namespace

SampledTrack::SampledTrack(const std::function<ephemeris::Vec3(double)>& body, double firstJd,
                           double lastJd, double stepDays)
    : origin_(firstJd - kExtra * stepDays), stepDays_(stepDays) {
  auto inside = static_cast<std::size_t>(std::max(0.0, std::ceil((lastJd - firstJd) / stepDays)));
  std::size_t count = inside + 1 + 2 * kExtra;
  samples_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples_.push_back(body(origin_ + stepDays_ * static_cast<double>(i)));
  }
}

ephemeris::Vec3 SampledTrack::at(double jd) const {
  double u = (jd - origin_) / stepDays_;
  // The six samples around u: two before the cell, the cell's two ends, two after.
  double lastFirst = static_cast<double>(samples_.size() - kPoints);
  double first = std::clamp(std::floor(u) - (kExtra - 1), 0.0, lastFirst);
  double s = u - first;
  auto base = static_cast<std::size_t>(first);
  ephemeris::Vec3 r{};
  for (int a = 0; a < kPoints; ++a) {
    double weight = 1;
    for (int b = 0; b < kPoints; ++b) {
      if (b != a) {
        weight *= (s - b) / (a - b);
      }
    }
    r = r + weight * samples_[base + static_cast<std::size_t>(a)];
  }
  return r;
}

}  // namespace ocultacoes::eventos
