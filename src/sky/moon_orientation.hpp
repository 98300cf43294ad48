#pragma once

#include "sky/vector3.hpp"

namespace ocultacoes::sky {

/// The Moon's face as one observer sees it at one instant.
struct MoonOrientation {
  double librationLongitudeDeg;  // l: selenographic longitude of the observer, optical + physical
  double librationLatitudeDeg;   // b: selenographic latitude of the observer, optical + physical
  double axisPositionAngleDeg;   // P: position angle of the Moon's axis of rotation, 0..360
};

/// The Moon's libration and the position angle of its axis for an observer.
///
/// Given: `moonFromObserver`, the Moon's position relative to the observer
/// (topocentric; any length unit) on the true equator and equinox of date;
/// `jdTt`, the instant (Julian day, TT); `obliquityDeg`, the true obliquity
/// of the ecliptic; `nutationLongitudeDeg`, the nutation in longitude.
///
/// Method: the Moon's rotation by Cassini's laws (the mean lunar equator
/// inclined I = 1.54242 degrees to the ecliptic, its descending node on the
/// mean ascending node of the orbit, the prime meridian toward the mean
/// Earth) with the physical librations rho, sigma, tau of Eckhardt's theory
/// as Meeus abridges them. The observer's own direction (lambda, beta, true
/// ecliptic of date) gives the optical libration: W = lambda - dpsi - Omega,
/// tan A = (sin W cos beta cos I - sin beta sin I)/(cos W cos beta),
/// l' = A - F, sin b' = -sin W cos beta sin I - sin beta cos I; then
/// l'' = -tau + (rho cos A + sigma sin A) tan b', b'' = sigma cos A - rho sin A.
/// P is the position angle, on the observer's sky at the Moon's place, of
/// the pole of the lunar equator: inclination I + rho, node
/// V = Omega + dpsi + sigma/sin I (Meeus's X, Y and omega).
///
/// Notes:
/// 1. Since the observer's own direction is used, l and b are topocentric;
///    given the geocentric Moon they are the geocentric librations.
/// 2. l is reduced to (-180, 180], P to [0, 360).
/// 3. Light time (1.3 s) is not taken off the instant of the rotation: it
///    moves the angles by less than 0.0005 degrees.
///
/// Reference: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), ch. 53
/// (the Moon's physical ephemeris; example 53.a) and ch. 47 (D, M, M', F,
/// Omega, E); D. H. Eckhardt, "Theory of the libration of the Moon", The
/// Moon and the Planets 25 (1981) 3.
MoonOrientation moonOrientation(Vec3 moonFromObserver, double jdTt, double obliquityDeg,
                                double nutationLongitudeDeg);

}  // namespace ocultacoes::sky
