#pragma once

#include <vector>

#include "geometry/plane_state.hpp"
#include "sky/limb_grid.hpp"

namespace ocultacoes::sky {

/// How an observer sees the Moon's face at one instant.
struct LimbView {
  double librationLongitudeDeg;  // l: selenographic longitude of the observer (east positive)
  double librationLatitudeDeg;   // b: selenographic latitude of the observer
  double distanceKm;             // from the observer to the Moon's centre
};

/// The Moon's real limb at one axis angle, against a smooth Moon.
struct LimbHeight {
  double heightKm;      // limb radius less the smooth Moon's, km (> 0: the limb stands higher)
  double heightArcsec;  // the same as an angle from the observer, arcseconds
  double latitudeDeg;   // selenographic place of the point that makes the limb, degrees
  double longitudeDeg;  // (east positive, 0..360)
  bool polar;           // that point lies poleward of kPolarLatitudeDeg
  bool covered;         // false when no cell along the section holds data (heights then 0)
};

/// Beyond this latitude the heights are of a lesser source (degrees).
inline constexpr double kPolarLatitudeDeg = 79;
/// The terrain searched in front of and behind the limb plane (degrees of
/// selenocentric arc).
inline constexpr double kLimbWindowDeg = 4;
/// The section's step, in grid rows: shorter than the 0.9 row a section
/// runs through any cell whose centre lies within a quarter row of it.
inline constexpr double kLimbStepRows = 0.7;

/// The height of the Moon's limb at one axis angle, as an observer sees it.
///
/// Given: `grid`, heights over a sphere (selenographic latitude and
/// east-positive longitude of the Mean-Earth frame); `view`, the observer's
/// libration l, b (degrees) and distance (km); `axisAngleDeg`, AA, the
/// position angle on the sky counted from the Moon's north pole of
/// rotation through the sky's east (AA = PA - P); `smoothRadiusKm`, the
/// radius of the smooth Moon the contacts are computed for.
///
/// Method: the observer lies in the body frame along
/// e = (cos b cos l, cos b sin l, sin b); n is the lunar north pole
/// projected perpendicular to e, and e x n points to the sky's east, so
/// the limb at AA lies in the half-plane of u = cos AA n + sin AA (e x n).
/// Along the great circle p(theta) = cos theta u + sin theta e, theta from
/// kLimbWindowDeg behind the limb plane (theta0 = asin(R0/D), where a
/// sphere of the grid's radius R0 has its limb) to kLimbWindowDeg in front
/// of it, in steps of kLimbStepRows grid rows, a point of height h stands at
/// r = R0 + h from the centre (R0 the grid's sphere) and appears at
/// alpha = atan(r cos theta / (D - r sin theta)) from the Moon's centre; the
/// limb is the largest alpha. Its height against the smooth Moon is
/// alpha - asin(Rs/D) as an angle and D sin alpha - Rs as a length.
///
/// Notes:
/// 1. Meeus's topocentric libration (ch. 53: the optical libration from
///    the observer's own direction of the Moon plus Eckhardt's physical
///    libration) gives the sub-observer point on the mean equator with the
///    prime meridian toward the mean Earth: that is the Mean-Earth frame
///    to a few hundredths of a degree (the principal-axis frame differs by
///    about 0.02 degree, under half a kilometre along the surface), well
///    inside a cell of the grid. Its l is east positive, as the grid's
///    longitudes.
/// 2. Each point takes the height of the grid cell that holds it (no
///    interpolation); cells without data are passed over. When none holds
///    data the result is the smooth Moon (0) with `covered` false.
/// 3. Degenerate when b = +-90 degrees (no projected pole); the libration
///    never comes near it.
///
/// Reference: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), ch. 53
/// (libration, axis angle); the heights are the GLD100 (F. Scholten et
/// al., J. Geophys. Res. 117, E00H17, 2012).
LimbHeight limbHeight(const LimbGrid& grid, const LimbView& view, double axisAngleDeg,
                      double smoothRadiusKm);

/// The limb at `count` axis angles from `firstAxisAngleDeg` in steps of
/// `stepDeg`, each as limbHeight gives it.
std::vector<LimbHeight> limbProfile(const LimbGrid& grid, const LimbView& view,
                                    double firstAxisAngleDeg, double stepDeg, int count,
                                    double smoothRadiusKm);

/// How the star meets the limb at a contact.
struct ContactMotion {
  double normalSpeed;   // the star's speed relative to the limb along its normal, arcsec/second
  double contactAngle;  // between the relative motion and the limb normal, degrees (0 head-on, 90
                        // grazing)
};

/// Beyond this contact angle the contact is a graze whose time is no
/// linear function of the site or of the limb's height (degrees).
inline constexpr double kIllConditionedContactDeg = 80;

/// How the star meets the limb at a contact, from the fundamental plane:
/// the site moves relative to the shadow at (a, b) and stands at (u, v)
/// from its axis, L from it; `moonDistanceEarthRadii`, the Moon's distance
/// from the site, turns Earth radii into angles. The normal rate is
/// (u a + v b)/L, the normal speed its size over the distance, the contact
/// angle acos(|normal rate| / n).
ContactMotion contactMotion(const PlaneState& plane, double moonDistanceEarthRadii);

/// The Moon's real limb at a contact, against the smooth Moon the contact's
/// instant is computed for.
struct LimbCorrection {
  double heightMetres;  // the limb's height over the smooth Moon at the contact's AA (> 0 higher)
  double heightArcsec;  // the same as an angle from the site, arcseconds
  double shiftSeconds;  // corrected minus smooth instant, seconds (-h/v at D, +h/v at R)
  bool illConditioned;  // the star meets the limb beyond kIllConditionedContactDeg: a graze, the
                        // shift is no reliable time
  bool polar;           // the limb point lies poleward of kPolarLatitudeDeg
};

/// The real limb at a contact: limbHeight at the contact's axis angle
/// `axisAngleDeg` for `view`, and the shift of the instant
/// (contactShiftSeconds) at the contact's normal speed.
LimbCorrection limbCorrection(const LimbGrid& grid, const LimbView& view, double axisAngleDeg,
                              const ContactMotion& motion, bool disappearance,
                              double smoothRadiusKm);

/// The time by which the real limb moves a contact, seconds (later > 0):
/// -h/v for a disappearance, +h/v for a reappearance, h the limb's height
/// in arcseconds and v the star's speed along the limb normal (arcseconds
/// per second, > 0).
double contactShiftSeconds(double heightArcsec, double normalSpeedArcsecPerSecond,
                           bool disappearance);

}  // namespace ocultacoes::sky
