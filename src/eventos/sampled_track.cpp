#include "eventos/sampled_track.hpp"

#include <algorithm>
#include <cmath>

namespace ocultacoes::eventos {

namespace {
constexpr int kPoints = 6;
constexpr int kExtra = kPoints / 2;
}  // namespace

SampledTrack::SampledTrack(const std::function<sky::Vec3(double)>& body, double firstJd,
                           double lastJd, double stepDays)
    : origin_(firstJd - kExtra * stepDays), stepDays_(stepDays) {
  auto inside = static_cast<std::size_t>(std::max(0.0, std::ceil((lastJd - firstJd) / stepDays)));
  std::size_t count = inside + 1 + 2 * kExtra;
  samples_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples_.push_back(body(origin_ + stepDays_ * static_cast<double>(i)));
  }
}

sky::Vec3 SampledTrack::at(double jd) const {
  double u = (jd - origin_) / stepDays_;
  // The six samples around u: two before the cell, the cell's two ends, two after.
  double lastFirst = static_cast<double>(samples_.size() - kPoints);
  double first = std::clamp(std::floor(u) - (kExtra - 1), 0.0, lastFirst);
  double s = u - first;
  auto base = static_cast<std::size_t>(first);
  // Lagrange weights: the product of (s - b) over the other nodes b, from
  // products before and after each node, over the constant product of
  // (a - b).
  constexpr double kInverseDenominator[kPoints] = {-1.0 / 120, 1.0 / 24,  -1.0 / 12,
                                                   1.0 / 12,   -1.0 / 24, 1.0 / 120};
  double before[kPoints];
  double after[kPoints];
  before[0] = 1;
  after[kPoints - 1] = 1;
  for (int a = 1; a < kPoints; ++a) {
    before[a] = before[a - 1] * (s - (a - 1));
    after[kPoints - 1 - a] = after[kPoints - a] * (s - (kPoints - a));
  }
  sky::Vec3 r{};
  for (int a = 0; a < kPoints; ++a) {
    double weight = before[a] * after[a] * kInverseDenominator[a];
    r = r + weight * samples_[base + static_cast<std::size_t>(a)];
  }
  return r;
}

}  // namespace ocultacoes::eventos
