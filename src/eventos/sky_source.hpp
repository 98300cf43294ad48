#pragma once

#include <string>

#include "eventos/catalogue_star.hpp"
#include "eventos/vector3.hpp"

namespace ocultacoes::eventos {

/// A position with its rate.
struct PositionVelocity {
  Vector3 position;  // km
  Vector3 velocity;  // km per day
};

/// A star's direction at one instant, unit vectors in the true equator and
/// equinox of date.
struct StarPlace {
  Vector3 apparent;   // with light deflection and annual aberration
  Vector3 geometric;  // the same without them (astrometric place referred to the equator of date)
};

/// The ephemeris quantities the search uses, all geocentric, in the true
/// equator and equinox of date.
class SkySource {
 public:
  /// The Moon corrected for light time, without aberration or deflection.
  virtual PositionVelocity moon(double julianDayTt) const = 0;
  /// The Sun's apparent position.
  virtual PositionVelocity sun(double julianDayTt) const = 0;
  /// A star's place.
  virtual StarPlace star(const CatalogueStar& star, double julianDayTt) const = 0;
  /// Greenwich apparent sidereal time, degrees.
  virtual double siderealTime(double julianDayUt) const = 0;
  /// TT - UT, seconds.
  virtual double deltaT(double julianDayUt) const = 0;
  /// True obliquity of the ecliptic, degrees.
  virtual double obliquity(double julianDayTt) const = 0;

 protected:
  ~SkySource() = default;
};

}  // namespace ocultacoes::eventos
