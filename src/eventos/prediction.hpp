#pragma once

#include <optional>

#include "companion/coordinates.hpp"
#include "elements/element_set.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/occultation_event.hpp"
#include "eventos/track_elements.hpp"
#include "local/local_circumstances.hpp"
#include "sky/limb_profile.hpp"

namespace ocultacoes::eventos {

/// The prediction of one occultation found by the search: for each contact
/// the angles on the limb (AV, cusp angle, axis angle), the Moon's
/// libration, altitude and azimuth, the coefficients A and B and how the
/// star meets the limb; for the event the star's identifiers, the
/// elongation, the closest approach and the nearest limit line.
///
/// `fit` holds the elements the event was computed from, `site` its site;
/// the Moon, the Sun, the sidereal time and the nutation are asked of the
/// ephemeris at each instant (a few calls per event).
///
/// Notes:
/// 1. Contacts are found again by the core's local circumstances on the
///    same elements, so the instants are those of the event, bit for bit.
/// 2. A and B are the derivatives of the contact's UT with the site's
///    longitude and latitude, t' = t + A dLongitude + B dLatitude, minutes
///    and degrees: from the contact's condition on the fundamental plane
///    (the site on the shadow's edge), differenced over the site moved
///    0.01 degree east and west, north and south (kCoefficientStepDeg) at
///    the contact's instant. They are left out when the star meets the limb
///    more than kIllConditionedDeg from the normal (a graze, where the time
///    is no linear function of the site) or when the altitude has no value
///    there.
/// 3. The Moon's altitude is refracted by the core's formula, the one of the
///    star's apparent altitude.
/// 4. With `limbGrid`, each contact gets the real limb's height at its axis
///    angle (sky::limbHeight, for the site's libration and distance from
///    the Moon) and the shift of its instant, -h/v for the immersion and
///    +h/v for the emersion, v the normal speed; marked ill-conditioned
///    beyond kIllConditionedDeg. The smooth-limb instants stay as they are.
EventPrediction predictEvent(const ephemeris::Ephemeris& eph, const TrackElements& fit,
                             const ephemeris::StarRecord& star, const companion::GeoSite& site,
                             const sky::LimbGrid* limbGrid = nullptr);

/// What a prediction asks of the sky: the Moon and the Sun (geocentric,
/// true equator and equinox of date, km) at an instant (TT), the site's
/// local apparent sidereal time at a contact, the true obliquity and the
/// nutation in longitude (degrees).
class PredictionSky {
 public:
  virtual ~PredictionSky() = default;
  virtual ephemeris::Vec3 moonKm(double jdTt) const = 0;
  virtual ephemeris::Vec3 sunKm(double jdTt) const = 0;
  /// At `jdUt`, which is `t` hours from the elements' T0, degrees.
  virtual double localSiderealDeg(double jdUt, double t, const companion::GeoSite& site) const = 0;
  virtual double obliquityDeg(double jdTt) const = 0;
  virtual double nutationLongitudeDeg(double jdTt) const = 0;
};

/// As above, with the sky from `sky` and the site's local circumstances on
/// the elements already known (`known`, the core's answer for `site` on
/// `fit.elements`, bit for bit what it would give again).
EventPrediction predictEvent(const PredictionSky& sky, const TrackElements& fit,
                             const ephemeris::StarRecord& star, const companion::GeoSite& site,
                             const LocalCircumstances& known,
                             const sky::LimbGrid* limbGrid = nullptr);

/// The nearest point of the limit lines (m = +1 and m = -1 for sites at the
/// site's height, the core's `LimitLine`) to a site, when one lies within
/// kLimitNoticeKm.
///
/// The lines are followed over the longitudes within about 150 km of the
/// site (61 samples); the nearest sample is refined over the longitudes
/// either side of it by successive parabolas through the squared distance,
/// or by golden sections of the distance where a parabola fails (opens
/// downward, leaves the span, meets no point). Distances are chords
/// between the points on the ellipsoid (the core's axis ratio and radius),
/// the azimuth is that of the chord on the site's horizon.
///
/// Notes:
/// 1. A site moved d on the ground moves at most d on the fundamental
///    plane, so its m changes by at most d/L: only the line on the side of
///    the site's m is looked for, and none when 1 - |m| exceeds
///    1.05 kLimitNoticeKm / L (the 5 % for the altitude factor and the
///    change of the relative motion with the site).
/// 2. No refinement is made when the nearest sample, less 1.5 times the
///    longer chord to its neighbours and 1 km, is beyond kLimitNoticeKm.
/// 3. Where the line folds back over the longitudes (the solver of a
///    longitude then finds one piece or the other by where it starts) the
///    point found is a nearest point of one piece, not surely the nearest.
std::optional<LimitNotice> nearestLimit(const ElementSet& elements, const companion::GeoSite& site);

/// Displacement for the coefficients A and B, degrees.
inline constexpr double kCoefficientStepDeg = 0.01;
/// Beyond this contact angle the contact is a graze without A and B, degrees.
inline constexpr double kIllConditionedDeg = sky::kIllConditionedContactDeg;

}  // namespace ocultacoes::eventos
