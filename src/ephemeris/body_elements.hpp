#pragma once

// The occultation elements of a planet or asteroid: Besselian elements of a
// body at finite distance, whose shadow behind the Moon is a cone.
//
// API summary:
//   bodyAxisFor(place, moon, jdTt, gast)   BodyAxisPoint from a body place, Moon and sidereal time
//   bodyAxisAt(eph, body, jdTt)            the same from the ephemeris
//   shadowCone(point, discRadius, kind)    L0 and cone factor of the centre, or of the disc's
//                                          outer or inner contacts
//   findBodyConjunction(eph, body, jdTtNear)  closest approach of the axis to the Earth's centre
//   fitBodyElements(eph, body, jdTtNear, kind, opt)  BodyElementFit
//   bodyTitle(body, day)                   "Ocultacao de Saturno 2027-05-07"
//   bodyOfTitle(title)                     the body a title names, or null (a star's)
//   contactElements(centre, body, kind)    the outer or inner set from the centre's
//   discElements(title, centre)            the body of a file and its outer and inner sets
//
// The fundamental plane is perpendicular to the line from the Moon's centre
// to the body's centre (both apparent, the Moon turned by the body's
// aberration as a star's is), through the Earth's centre; x east, y north,
// z toward the body, unit kEarthRadiusKm. d and mu are the declination and
// the Greenwich hour angle of that line (mu as for a star: the sidereal
// time at the UT numerically equal to T0 + t minus its right ascension).
// The shadow is the cone of the lines that touch the Moon's sphere and pass
// through the body's centre (or touch the body's sphere on the same or the
// other side): its radius at a point of height zeta above the plane is
// L = L0 - c zeta / 10^6, c = 10^6 tan f.

#include <optional>
#include <string>
#include <string_view>

#include "ephemeris/element_fit.hpp"
#include "ephemeris/solar_system.hpp"

namespace ocultacoes::ephemeris {

/// The axis of a body's shadow at one instant.
struct BodyAxisPoint {
  AxisPoint axis;              // x, y of the Moon's centre, d and mu of the axis, Moon's distance
  double moonZ = 0;            // the Moon's centre along the axis, Earth radii
  double separation = 0;       // from the Moon's centre to the body's, Earth radii
  double bodyRadiusRadii = 0;  // the body's radius, Earth radii
};

/// The axis from a body place, the Moon (geocentric, light time, not yet
/// turned, Earth radii) and the Greenwich apparent sidereal time at the UT
/// numerically equal to `jdTt` (degrees).
BodyAxisPoint bodyAxisFor(const BodyPlace& place, const BodyRecord& body, Vec3 moonEarthRadii,
                          double jdTt, double siderealDeg);
BodyAxisPoint bodyAxisAt(const Ephemeris& eph, const BodyRecord& body, double jdTt);

/// Which shadow of the disc.
enum class ShadowKind {
  Centre,  // the body's centre behind the Moon's limb: the mean of C1 and C2, of C3 and C4
  Outer,   // any part of the disc covered: between C1 and C4
  Inner,   // the whole disc covered: between C2 and C3
};

/// The shadow's radius on the fundamental plane and its cone factor.
struct ShadowCone {
  double L0 = 0;    // Earth radii
  double cone = 0;  // 10^6 tan f, millionths
};

/// The cone of one shadow at one instant.
/// With k the Moon's radius, r the body's, G the distance between their
/// centres and z_M the Moon's height above the fundamental plane, all in
/// Earth radii, the cone's half-angle f and vertex height z_V are
///   sin f = (k + s r) / G,  z_V = z_M + k / sin f,  L0 = z_V tan f,
/// s = +1 (Outer), 0 (Centre), -1 (Inner). Outer is the penumbral cone of a
/// solar eclipse, Inner its umbral cone with the sign of L0 and c turned so
/// that the whole disc is hidden where the site is within L of the axis.
/// L0 is computed as (z_M sin f + k) / cos f, which holds also where the
/// inner cone turns into a cylinder (r = k).
/// References: Explanatory Supplement to the Astronomical Ephemeris and the
/// American Ephemeris and Nautical Almanac (1961), ch. 9, the Besselian
/// elements of solar eclipses; Explanatory Supplement to the Astronomical
/// Almanac (1992), sec. 8.3.
ShadowCone shadowCone(const BodyAxisPoint& point, ShadowKind kind);

/// The geocentric closest approach of a body's shadow axis.
struct BodyConjunction {
  double jdTt = 0;      // instant, JD (TT)
  double distance = 0;  // |(x, y)| there, Earth radii
  BodyAxisPoint axis;   // the axis there
  BodyPlace place;      // the body there
};

/// The closest approach nearest to `jdTtNear` within half a sidereal month.
/// Throws EphemerisError when there is none inside the ephemeris files.
BodyConjunction findBodyConjunction(const Ephemeris& eph, const BodyRecord& body, double jdTtNear);

/// "Ocultacao de Saturno 2027-05-07" (ASCII, as the interactive program's
/// titles are): the date is the day of T0.
std::string bodyTitle(const BodyRecord& body, const sky::CalendarDate& day);

/// The body named by an elements file's title as bodyTitle writes it
/// ("Ocultacao de Saturno 2031-04-24", leading blanks allowed), or null for
/// any other title (a star's).
const BodyRecord* bodyOfTitle(std::string_view title);

/// The elements of the disc's outer (C1, C4) or inner (C2, C3) contacts from
/// the centre's elements: the same axis, with L0 and the cone factor of
/// `kind`. The centre's cone gives the geometry back exactly: tan f = c/10^6,
/// G = k / sin f and z_M = (L0 cos f - k) / sin f, from which shadowCone
/// makes the cone of the disc of radius `body.radiusKm`.
/// Notes: a centre's set with no cone (a star's, c = 0) is returned as it is.
ElementSet contactElements(const ElementSet& centre, const BodyRecord& body, ShadowKind kind);

/// The disc of an elements file: its body, and the sets of its outer and
/// inner contacts.
struct DiscElements {
  const BodyRecord* body = nullptr;
  ElementSet outer;  // C1, C4: any part of the disc covered
  ElementSet inner;  // C2, C3: the whole disc covered
};

/// The disc of the file whose title is `title` and elements `centre`: when
/// the title names a body (bodyOfTitle) and the elements carry a cone
/// (c > 0), the body and its contactElements; none for a star's file (and
/// for a body's title on elements with no cone, which have no disc to give).
std::optional<DiscElements> discElements(std::string_view title, const ElementSet& centre);

/// The elements of a body's occultation and how it looks.
struct BodyElementFit {
  ElementFit fit;  // elements with the cone of `kind`; fit.conjunction holds the instant
  BodyConjunction conjunction;
  BodyLook look;  // at the closest approach
};

/// The elements of the closest approach nearest `jdTtNear`: the fit over the
/// exact axis, the cone of `kind` at the closest approach, residuals and
/// path class.
BodyElementFit fitBodyElements(const Ephemeris& eph, const BodyRecord& body, double jdTtNear,
                               ShadowKind kind = ShadowKind::Centre,
                               const ElementFitOptions& options = {});

}  // namespace ocultacoes::ephemeris
