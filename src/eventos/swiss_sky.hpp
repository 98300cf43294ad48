#pragma once

#include <string>

#include "eventos/sky_source.hpp"

namespace ocultacoes::eventos {

/// The sky from the Swiss Ephemeris files.
class SwissSky final : public SkySource {
 public:
  /// Reads the files in `folder`, or the system's ephemeris folder when empty.
  explicit SwissSky(const std::string& folder);
  /// The span the files cover, in words.
  std::string coverage() const;
  PositionVelocity moon(double julianDayTt) const override;
  PositionVelocity sun(double julianDayTt) const override;
  StarPlace star(const CatalogueStar& star, double julianDayTt) const override;
  double siderealTime(double julianDayUt) const override;
  double deltaT(double julianDayUt) const override;
  double obliquity(double julianDayTt) const override;
};

}  // namespace ocultacoes::eventos
