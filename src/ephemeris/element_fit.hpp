#pragma once

// The occultation elements of a star from the ephemeris: the exact shadow
// axis at one instant, the geocentric closest approach, the least-squares
// elements and their check against the exact positions.
//
// API summary (stable; also used by the occultation search):
//   shadowAxisAt(eph, star, jdTt)          exact AxisPoint (x, y, d, mu) at one instant
//   axisFor(place, moon, jdTt, gast)       AxisPoint of a given star place, Moon and sidereal time
//   findConjunction(eph, star, jdTtNear)   closest approach nearest to an instant
//   fitEpochOf(jdTt)                       T0 and its day for a closest approach
//   fitElementsFrom(axis, eph, star, conjunction, opt)
//                                          the fit over any sampling of the axis
//   fitElements(eph, star, jdTtNear, opt)  ElementFit: ElementSet + fit figures + path class
//   measureResiduals(eph, star, elements, fit)  largest difference elements - exact
//   defaultTitle(star, day)                "Ocultacao de Regulus (alpha Leo) 2026-11-03"
//
// The fundamental plane is perpendicular to the star's apparent direction of
// date; x east, y north, unit kEarthRadiusKm; the shadow is a cylinder
// (cone factor 0) of radius kMoonRadius. The Moon enters with its light-time
// position turned by the star's aberration rotation (turnAsStar). mu(t) is the
// sidereal time at the UT numerically equal to T0 + t, minus the apparent
// right ascension, so that the calculator's H = mu - lambda - deltaT/239.345
// is the true hour angle of the star at the site.

#include <functional>
#include <optional>
#include <string>

#include "elements/element_set.hpp"
#include "ephemeris/ephemeris.hpp"
#include "limits/path_class.hpp"
#include "sky/calendar.hpp"

namespace ocultacoes::ephemeris {

inline constexpr double kMoonRadius = 0.2725076;  // L0: the Moon's radius, Earth radii
/// A star the Moon can reach lies within this of the ecliptic (the Moon's
/// greatest latitude, its parallax and its radius), degrees.
inline constexpr double kReachableLatitudeDeg = 7.0;
inline constexpr double kHalfSiderealMonthDays = 27.321661 / 2;

/// The exact shadow axis of a star at one instant.
struct AxisPoint {
  double jdTt = 0;          // the instant, JD (TT)
  double x = 0, y = 0;      // shadow axis on the fundamental plane, Earth radii
  double dDeg = 0;          // declination of the axis (the star's apparent one), degrees
  double muDeg = 0;         // Greenwich hour angle of the axis as defined above, degrees 0..360
  double moonDistance = 0;  // geocentric distance of the Moon, Earth radii
};
AxisPoint shadowAxisAt(const Ephemeris& eph, const StarRecord& star, double jdTt);
/// The axis of a star place held as given, a Moon position supplied by the
/// caller (geocentric, light time, not yet turned, Earth radii) and the
/// Greenwich apparent sidereal time at the UT numerically equal to `jdTt`
/// (degrees): what shadowAxisAt computes once it has all three. A caller
/// that interpolates them (placeBetween, its own Moon track) gets the axis
/// to a thousandth of an arcsecond for far fewer ephemeris calls.
AxisPoint axisFor(const StarPlace& place, Vec3 moonEarthRadii, double jdTt, double siderealDeg);
/// The axis at a JD (TT): exact (shadowAxisAt) or from what the caller
/// interpolates (axisFor).
using AxisSampler = std::function<AxisPoint(double jdTt)>;

/// The geocentric conjunction of one star: the shadow axis nearest the
/// Earth's centre, and the star's place then.
struct StarConjunction {
  double jdTt = 0;      // geocentric closest approach of the shadow axis, JD (TT)
  double distance = 0;  // |(x, y)| there, Earth radii
  StarPlace place;      // the star at that instant
};
/// The closest approach nearest to `jdTtNear` within half a sidereal month.
/// Throws EphemerisError for a star farther than kReachableLatitudeDeg from
/// the ecliptic, or outside the range of the ephemeris files.
StarConjunction findConjunction(const Ephemeris& eph, const StarRecord& star, double jdTtNear);

/// "Ocultacao de <displayName> <YYYY-MM-DD>": the date is the day of T0. A
/// name too long for the file's title (kMaxElementTitleBytes) is cut so
/// that the date always fits.
std::string defaultTitle(const StarRecord& star, const sky::CalendarDate& day);

/// Where the elements' time counts from.
struct FitEpoch {
  double jdDay = 0;         // JD of 0 h TT of the day of T0
  double T0 = 0;            // the whole TT hour nearest the closest approach, 0..23
  sky::CalendarDate day{};  // that day
};
/// The epoch of the elements of a closest approach at `jdTt` (JD TT).
FitEpoch fitEpochOf(double jdTt);

/// Largest differences between the elements and the exact axis.
struct Residuals {
  double axisArcsec = 0;         // |(x, y)| difference, as an angle seen from the Earth
  double orientationArcsec = 0;  // difference of the axis direction (d, mu cos d)
  double largestArcsec = 0;      // the two together as they move a site's shadow, worst instant
  double atHours = 0;            // where the largest one falls, hours from T0
  int points = 0;                // instants compared
};

struct ElementFitOptions {
  std::optional<double> deltaTSeconds;  // otherwise the default at the conjunction, to 1 ms
  std::string title;                    // otherwise defaultTitle
  double stepHours = 0.05;              // sampling of the fit
  double halfSpanHours = 3;             // samples within T0 +- this
  double marginRadii = 0.1;             // beyond 1 + L0 where a site can still use the elements
  double aroundHours = 2;               // always kept around the closest approach
  double L0 = kMoonRadius;              // shadow radius on the fundamental plane, Earth radii
  double cone = 0;                      // cone factor, millionths (0: a star's cylinder)
};

struct ElementFit {
  ElementSet elements;  // title without leading blanks; L0 and cone as the options give them
  StarConjunction conjunction;
  sky::CalendarDate day{};          // the day whose 0 h TT T0 counts from
  double jdDay = 0;                 // JD of that 0 h
  bool deltaTDefault = true;        // TT - UT from defaultDeltaTSeconds, not given
  double fitStart = 0, fitEnd = 0;  // the fit interval, hours from T0
  int samples = 0;
  Residuals residuals;        // of the elements as computed (in doubles); fitElements only
  PathClassification path{};  // the calculator's verdict on the elements; fitElements only
};
/// The elements of a closest approach from the axis as `axis` samples it.
/// Notes:
/// 1. T0 is the whole TT hour nearest the closest approach, counted from 0 h
///    TT of its day (fitEpochOf); t runs over T0 +- halfSpanHours in steps
///    of stepHours.
/// 2. The fit keeps the samples from the first to the last where the axis is
///    within 1 + L0 + marginRadii of the Earth's centre or within
///    aroundHours of the closest approach (rounded out to whole steps).
/// 3. x and y are least-squares quadratics in t, d and mu least-squares
///    lines (mu made continuous through 360 first, mu0 then put in 0..360).
/// 4. Every number is rounded to 13 significant digits, so that its
///    shortest text stays within the 18 digits the file reader keeps.
/// 5. Only `conjunction.jdTt` is used of the conjunction; it is copied into
///    the result. Residuals and path class are left empty.
ElementFit fitElementsFrom(const AxisSampler& axis, const Ephemeris& eph, const StarRecord& star,
                           const StarConjunction& conjunction,
                           const ElementFitOptions& options = {});

/// The elements of the event nearest `jdTtNear`: findConjunction, the fit
/// over the exact axis (shadowAxisAt), its residuals and its path class.
ElementFit fitElements(const Ephemeris& eph, const StarRecord& star, double jdTtNear,
                       const ElementFitOptions& options = {});

/// The elements against the exact axis over [fit.fitStart, fit.fitEnd], at
/// every half step. Used again on the elements as read back from the file.
Residuals measureResiduals(const Ephemeris& eph, const StarRecord& star, const ElementSet& elements,
                           const ElementFit& fit, double stepHours = 0.025);
/// The same against any exact axis (a body's, for one).
Residuals measureResidualsFrom(const AxisSampler& exact, const ElementSet& elements,
                               const ElementFit& fit, double stepHours = 0.025);

}  // namespace ocultacoes::ephemeris
