#include "eventos/sampled_track.hpp"

#include <algorithm>
#include <cmath>

namespace ocultacoes::eventos {

SampledTrack::SampledTrack(const std::function<PositionVelocity(double)>& body, double firstJd,
                           double lastJd, double stepDays)
    : firstJd_(firstJd), stepDays_(stepDays) {
  auto count = static_cast<std::size_t>(std::ceil((lastJd - firstJd) / stepDays)) + 1;
  count = std::max<std::size_t>(count, 2);
  samples_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples_.push_back(body(firstJd + stepDays * static_cast<double>(i)));
  }
}

PositionVelocity SampledTrack::at(double jd) const {
  double u = (jd - firstJd_) / stepDays_;
  auto last = static_cast<double>(samples_.size() - 2);
  double cell = std::clamp(std::floor(u), 0.0, last);
  double s = u - cell;
  const PositionVelocity& a = samples_[static_cast<std::size_t>(cell)];
  const PositionVelocity& b = samples_[static_cast<std::size_t>(cell) + 1];
  // Cubic Hermite basis on [0, 1] and its derivative; the velocities are
  // per day, so they enter scaled by the step.
  double s2 = s * s;
  double s3 = s2 * s;
  double h00 = 2 * s3 - 3 * s2 + 1;
  double h10 = s3 - 2 * s2 + s;
  double h01 = -2 * s3 + 3 * s2;
  double h11 = s3 - s2;
  double d00 = (6 * s2 - 6 * s) / stepDays_;
  double d10 = 3 * s2 - 4 * s + 1;
  double d01 = (-6 * s2 + 6 * s) / stepDays_;
  double d11 = 3 * s2 - 2 * s;
  auto blend = [&](double p0, double v0, double p1, double v1, double& p, double& v) {
    p = h00 * p0 + h10 * stepDays_ * v0 + h01 * p1 + h11 * stepDays_ * v1;
    v = d00 * p0 + d10 * v0 + d01 * p1 + d11 * v1;
  };
  PositionVelocity r{};
  blend(a.position.x, a.velocity.x, b.position.x, b.velocity.x, r.position.x, r.velocity.x);
  blend(a.position.y, a.velocity.y, b.position.y, b.velocity.y, r.position.y, r.velocity.y);
  blend(a.position.z, a.velocity.z, b.position.z, b.velocity.z, r.position.z, r.velocity.z);
  return r;
}

}  // namespace ocultacoes::eventos
