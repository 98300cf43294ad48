#pragma once

#include <functional>
#include <vector>

#include "sky/vector3.hpp"

namespace ocultacoes::eventos {

/// A body's geocentric position sampled once, at an even step, over a span
/// of time, and read back anywhere inside it by six-point Lagrange
/// interpolation.
///
/// For the Moon at a 6-hour step the interpolated position stays within
/// 2 m of the ephemeris (0.001 arcseconds), the level at which the
/// ephemeris's own segments join; for the Sun at a day, within metres.
class SampledTrack {
 public:
  /// Samples `body` from `firstJd` to at least `lastJd` (Julian days on the
  /// body's time scale) every `stepDays`, with three more samples at either
  /// end for the interpolation.
  SampledTrack(const std::function<sky::Vec3(double)>& body, double firstJd, double lastJd,
               double stepDays);

  /// Position at `jd`, which should lie within [firstJd, lastJd] as given.
  sky::Vec3 at(double jd) const;

  /// The samples and their instants: sample i is at origin() + i * stepDays().
  const std::vector<sky::Vec3>& samples() const { return samples_; }
  double origin() const { return origin_; }
  double stepDays() const { return stepDays_; }

 private:
  double origin_;
  double stepDays_;
  std::vector<sky::Vec3> samples_;
};

}  // namespace ocultacoes::eventos
