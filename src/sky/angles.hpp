#pragma once

// Angle constants at full double precision and the reductions of an angle
// to one turn, for every computation above the core that works on
// ephemeris positions. The core keeps its own rounded pi (geometry/
// constants.hpp) on purpose: the interactive program's figures are those of
// the historical constant, digit for digit, and must stay so. Nothing above
// the core types pi or a degree factor of its own: it takes them from here.

namespace ocultacoes::sky {

/// Pi, and the factors between degrees, radians and arcseconds, each
/// rounded once from the exact value.
inline constexpr double kPi = 3.141592653589793238462643383279502884;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kDegToRad = kPi / 180;
inline constexpr double kRadToDeg = 180 / kPi;
inline constexpr double kArcsecondsPerRadian = 180 * 3600 / kPi;

/// Obliquity of the ecliptic at J2000.0, degrees (IAU 1976: 84381.448
/// arcseconds, here to 0.04 milliarcseconds), and the same in radians, as
/// degrees times pi over 180.
inline constexpr double kObliquityJ2000Deg = 23.4392911;
inline constexpr double kObliquityJ2000Rad = kObliquityJ2000Deg * kPi / 180;

/// The Earth's turn relative to the equinox, degrees per day of UT (the
/// rate of mean sidereal time, IAU 1982).
inline constexpr double kSiderealDegPerDay = 360.98564736629;

/// An angle reduced to one positive turn, degrees, in [0, 360).
///
/// Notes:
/// 1. As eraAnp: the remainder of the division by 360, plus 360 when it is
///    negative. A negative angle within half an ulp of 360 of zero would so
///    round up to 360 itself; it is given as 0, so that the range holds.
/// 2. 360 gives 0, -0 gives -0 (which compares equal to 0), NaN and
///    infinities give NaN.
double normalisePositive(double deg);

/// An angle reduced to the turn about zero, degrees, in (-180, 180].
///
/// Notes:
/// 1. As GeographicLib's AngNormalize: the IEEE remainder by 360, exact for
///    every finite input; -180 (and every odd multiple of 180, whichever
///    way it falls) is given as +180.
/// 2. NaN and infinities give NaN.
double normaliseSigned(double deg);

/// The angle from `fromDeg` to `toDeg`, degrees, in (-180, 180]: positive
/// when `toDeg` lies ahead of `fromDeg` by less than half a turn.
///
/// Notes:
/// 1. The difference is taken first, rounded once, and then reduced
///    exactly (as GeographicLib's AngDiff, without its error-free sum).
/// 2. Angles exactly half a turn apart give +180.
double angleDifference(double fromDeg, double toDeg);

}  // namespace ocultacoes::sky
