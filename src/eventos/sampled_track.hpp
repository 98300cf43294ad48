#pragma once

#include <functional>
#include <vector>

#include "eventos/sky_source.hpp"

namespace ocultacoes::eventos {

/// A body's geocentric position sampled once, at an even step, over a span
/// of time, and read back anywhere inside it by cubic Hermite interpolation
/// of the sampled positions and velocities.
///
/// For the Moon at a 3-hour step the interpolated position stays within
/// about 10 m of the ephemeris (0.005 arcseconds), far below what a contact
/// time can show; for the Sun at 12 hours within metres.
class SampledTrack {
 public:
  /// Samples `body` from `firstJd` to at least `lastJd` (Julian days on the
  /// body's time scale) every `stepDays`.
  SampledTrack(const std::function<PositionVelocity(double)>& body, double firstJd,
               double lastJd, double stepDays);

  /// Position and velocity at `jd`, which must lie within the sampled span.
  PositionVelocity at(double jd) const;

  double firstJd() const { return firstJd_; }
  double lastJd() const { return firstJd_ + stepDays_ * static_cast<double>(samples_.size() - 1); }
  double stepDays() const { return stepDays_; }
  const std::vector<PositionVelocity>& samples() const { return samples_; }

 private:
  double firstJd_;
  double stepDays_;
  std::vector<PositionVelocity> samples_;
};

}  // namespace ocultacoes::eventos
