#pragma once

#include "sky/angles.hpp"
#include "sky/vector3.hpp"

namespace ocultacoes::sky {

/// The unit vector of a right ascension and declination, degrees.
Vec3 unitFromRaDec(double raDeg, double decDeg);

/// Which limb of the Moon a contact is at.
enum class Limb { Dark, Bright };

/// Whether the Moon is waxing (elongation east of the Sun growing) or waning.
enum class Phase { Waxing, Waning };

/// The illuminated fraction of the Moon's disc, 0..1, from the phase angle
/// i (degrees; the angle at the Moon between the Sun and the observer):
/// (1 + cos i)/2.
double illuminatedFraction(double phaseAngleDeg);

/// The phase angle, degrees 0..180, at the Moon between the Sun and the
/// observer, from the geocentric vectors of the Moon, the Sun and the
/// observer (any one length unit for all three).
double phaseAngle(Vec3 moon, Vec3 sun, Vec3 observer);

/// The position angle, degrees in [0, 360) from north through east, of the
/// direction from the Moon's centre toward the Sun on the observer's sky:
/// the middle of the bright limb. Vectors geocentric, one length unit, in a
/// frame of date.
///
/// Notes:
/// 1. The Moon seen at the pole (no north direction) gives 0.
double brightLimbPositionAngle(Vec3 moon, Vec3 sun, Vec3 observer);

/// The limb of a contact at position angle `contactPaDeg`: bright when it
/// lies within 90 degrees (inclusive) of the bright limb's middle
/// `brightLimbPaDeg`, dark otherwise; both angles in degrees, any turn.
Limb limbAt(double contactPaDeg, double brightLimbPaDeg);

/// Waxing when the Moon's ecliptic longitude exceeds the Sun's by 0..180
/// degrees, waning otherwise; vectors geocentric in the equatorial frame of
/// date, `obliquityDeg` the obliquity of the ecliptic.
Phase phaseOf(Vec3 moon, Vec3 sun, double obliquityDeg);

/// The geocentric position of a site in the equatorial frame of date, in
/// Earth equatorial radii: rho cos(phi') and rho sin(phi') turned by the
/// local sidereal time (degrees; Greenwich apparent sidereal time plus the
/// east longitude).
Vec3 siteVector(double rhoCosPhi, double rhoSinPhi, double localSiderealDeg);

/// The true (geometric, unrefracted) altitude, degrees, of a body at right
/// ascension and declination (degrees, of date) from a site at geodetic
/// latitude `latitudeDeg`, at local sidereal time `localSiderealDeg`.
double trueAltitude(double raDeg, double decDeg, double latitudeDeg, double localSiderealDeg);

}  // namespace ocultacoes::sky
