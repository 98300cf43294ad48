#pragma once

// The reduction of one observed timing of a lunar occultation: where the
// star stood from the Moon's mean limb at the observed instant (O - C), by
// the elements of ocultacoes-elementos and the core's fundamental plane.

#include <optional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "elements/element_set.hpp"
#include "ephemeris/element_fit.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "reducao/timings.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::reducao {

/// A timing farther than this from the contact of its phenomenon is
/// refused, seconds.
inline constexpr double kFarthestTimingSeconds = 300;
/// Where the star was not occulted there is no contact: the timing is
/// reported as not occulted when it lies within this of the closest
/// approach at the site (the Moon moves about its diameter in that time),
/// and refused beyond, seconds.
inline constexpr double kFarthestFromClosestApproachSeconds = 3600;
/// Below this rate of O - C the implied TT - UT is ill-conditioned and not
/// given, arcseconds per second.
inline constexpr double kSlowestRateForDeltaT = 0.2;

/// What a timing reduces to.
enum class Outcome {
  Reduced,     // the star was occulted at the site: O - C at its contact
  NotOcculted  // it passed north or south of the Moon there
};

struct Reduction {
  Outcome outcome;                      //
  double observedJdUt;                  // the instant reduced (personal equation taken off
                                        // when asked), Julian day UT
  double deltaTSeconds;                 // TT - UT used
  bool deltaTDefault;                   // from the default table, not --delta-t
  double predictedJdUt;                 // the contact (Reduced) or the closest approach, JD UT
  double residualArcsec;                // O - C: height above the mean limb, " (> 0 outside)
  double rateArcsecPerSecond;           // d(O - C)/dt at the observed instant, "/s
  double residualSeconds;               // observed minus predicted instant, s
  std::optional<double> impliedDeltaT;  // the TT - UT that makes O - C zero, s
  double minimumDistanceArcsec;         // NotOcculted: the least height above the limb, "
  bool passedNorth;                     // NotOcculted: the star passed north of the Moon
                                        // (the site north of the path, m > 0)
  double positionAngle;                 // Reduced: PA of the contact, degrees from north via east
  double axisAngle;                     // AA, degrees 0..360
  double cuspAngle;                     // CA, degrees -90..90 (> 0 on the dark half)
  char cusp;                            // 'N' or 'S', the nearer cusp
  double librationLongitude;            // topocentric l, degrees
  double librationLatitude;             // topocentric b, degrees
  sky::Limb limb;                       // dark or bright
  double illuminatedFraction;           // of the Moon's disc, 0..1, at the observed instant
  double starAltitude;                  // apparent, degrees, at the observed instant
  double sunAltitude;                   // true, degrees, at the observed instant
};

/// The star's height above the mean limb of the Moon on the fundamental
/// plane, arcseconds: (sqrt(u^2 + v^2) - L) / (z - zeta), where (u, v) is
/// the site from the shadow axis and L the shadow radius (Earth radii, the
/// core's `evaluatePlane` at t hours from T0), z the Moon's distance from the
/// Earth's centre along the axis and zeta the site's coordinate along it:
/// the angle at the observer between the star and the nearest point of the
/// limb. Positive when the star stands outside the disc.
///
/// Notes:
/// 1. `moonDistanceRadii` is the Moon's geocentric distance in Earth radii;
///    z is its part along the axis, sqrt(r^2 - x^2 - y^2).
/// 2. NaN where the altitude has no value.
double heightAboveLimbArcsec(const ElementSet& elements, const ObserverSite& site, double t,
                             double moonDistanceRadii);

/// Reduces timings, keeping the elements of each night's conjunction for
/// the other timings of that star.
class Reducer {
 public:
  /// `deltaTSeconds` fixes TT - UT for every timing; otherwise each event
  /// takes the default at its conjunction.
  Reducer(const ephemeris::Ephemeris& eph, std::optional<double> deltaTSeconds);

  /// The reduction of `timing` of `star`; the instant is the timing's less
  /// its personal equation when `subtractPersonalEquation`.
  ///
  /// Method: the elements of the closest approach nearest the instant are
  /// fitted as ocultacoes-elementos fits them, and the core's local
  /// circumstances give the contact of the timing's phenomenon at its site.
  /// O - C is heightAboveLimbArcsec at the observed instant; its rate the
  /// central difference over 1 s; the implied TT - UT solves
  /// O - C(TT - UT) = 0 with the site held at the observed UT (the elements
  /// with another TT - UT), by Newton's steps from
  /// TT - UT used - O - C / (d(O - C)/d(TT - UT)).
  ///
  /// Throws companion::Failure, with the reason in Portuguese, for a timing
  /// more than kFarthestTimingSeconds from the contact of its phenomenon (or
  /// kFarthestFromClosestApproachSeconds from the closest approach when the
  /// star was not occulted), and for a
  /// site where the local circumstances have no solution;
  /// ephemeris::EphemerisError for a star the Moon never reaches or a date
  /// outside the ephemeris.
  Reduction reduce(const ephemeris::StarRecord& star, const Timing& timing,
                   bool subtractPersonalEquation);

 private:
  const ephemeris::ElementFit& fitFor(const ephemeris::StarRecord& star, double jdUt);

  const ephemeris::Ephemeris& eph_;
  std::optional<double> deltaT_;
  struct Kept {
    ephemeris::StarRecord star;
    ephemeris::ElementFit fit;
  };
  std::vector<Kept> kept_;
};

}  // namespace ocultacoes::reducao
