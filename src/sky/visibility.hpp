#pragma once

#include <optional>

#include "sky/sky_geometry.hpp"

// How faint a star can be seen at the Moon's limb at one contact: the sky's
// brightness from the Sun's altitude, the Moon's scattered light in the sky
// and next to its sunlit part, the brightness of the sunlit limb itself,
// extinction and the telescope's gain, turned into a limiting magnitude by
// the eye's threshold on a lit background.
//
// Units: magnitudes are visual (V); surface brightnesses are nanolamberts
// (nL) inside the model and V magnitudes per square arcsecond where named
// so; angles are degrees but distances on the Moon's disc, in arcseconds.
//
// Sources of the formulas and constants:
// - The eye's threshold for a point on a background B (Hecht 1947, as
//   Schaefer 1990, PASP 102, 212, eqs. 2-3 gives it): I = c1 (1 + sqrt(c2 B))^2
//   foot-candles, c1 = 10^-9.8 and c2 = 10^-1.9 for night (rod) vision,
//   c1 = 10^-8.35 and c2 = 10^-5.9 for day (cone) vision, and the magnitude
//   of an illuminance I, m = -16.57 - 2.5 log10 I. The eye takes the more
//   sensitive of the two at each background (the lower threshold), so the
//   limit is a continuous function of the background with no jump between
//   the two kinds of vision.
// - The telescope (Schaefer 1990, section III): the star's light gains
//   t (D/De)^2 and the background is dimmed by t (d/De)^2, d = D/M the exit
//   pupil, when that is smaller than the eye's pupil De; one eye instead of
//   two raises the threshold by 1.41.
// - A surface brightness of mu magnitudes per square arcsecond is
//   34.08 exp(20.7233 - 0.92104 mu) nL (Garstang 1986, PASP 98, 364).
// - The moonlit sky (Krisciunas & Schaefer 1991, PASP 103, 1033, eqs. 3, 8,
//   9, 21): B = f(rho) I* 10^(-0.4 k X(Zm)) (1 - 10^(-0.4 k X(Z))) nL,
//   I* = 10^(-0.4 (3.84 + 0.026 |a| + 4e-9 a^4)), a the phase angle,
//   f(rho) = 10^5.36 (1.06 + cos^2 rho) + 10^(6.15 - rho/40), and the
//   dark sky at zenith distance Z, B(Z) = B_zenith 10^(-0.4 k (X - 1)) X,
//   X(Z) = (1 - 0.96 sin^2 Z)^-1/2.
// - The Moon's magnitude at phase angle a, V = -12.73 + 0.026 |a| +
//   4e-9 a^4 (Allen, Astrophysical Quantities, 3rd ed., section 65), spread
//   over its sunlit area gives the surface brightness of the sunlit part.
// - The extinction of the star's light and of the Moon's, 10^(-0.4 k X), with
//   the same X(Z) (Krisciunas & Schaefer 1991, eq. 3 for the Moon's): it
//   grows to 5 airmasses at the horizon, where the plane-parallel 1/cos Z
//   and the tabulated airmass (38) grow faster; a star so low is left to
//   the altitude filter.
// - The light scattered from the sunlit part to a point beyond it: the
//   seeing halo of a lit edge, which falls off as (1 + d/theta)^-4 (the
//   edge of a Moffat profile of index 2.5, Moffat 1969, A&A 3, 455, over a
//   half-plane), and the aureole, whose r^-2 law (King 1971, PASP 83, 199)
//   integrated over a lit band of width w gives c pi ln(1 + w/(d + theta))
//   of its brightness.
// - A planet's disc, seen as a surface: the least contrast of a large
//   target against a bright background (Blackwell 1946, JOSA 36, 624, about
//   0.01 for half a degree and more at daylight luminances), and a disc's
//   mean surface brightness, its magnitude over its sunlit area.
//
// Constants no source fixes, chosen (marked "chosen" below): the twilight
// and daylight sky's law and the observer's loss, set so that the sky part
// follows the ephemeris library's visual limit (Schaefer's model) for a
// 200 mm telescope within a few tenths of a magnitude from the Sun at -5
// to -30 degrees, taking the library's better vision at each altitude, and
// so that in daylight a 200 mm telescope reaches a star of about V 2.4;
// the aureole's coefficient and the seeing, set so that a dark-limb
// contact a minute of arc from a thin crescent's terminator at night keeps
// a 200 mm limit near 11, and the bright limb's cover and the colour
// penalty, set so that at a Moon more than 70 % sunlit only stars of about
// V 5 and brighter are seen at its sunlit limb; for a planet's disc, the
// contrast (twice Blackwell's) and the day sky behind it (4.0 mag/arcsec^2,
// the bright end of a clear sky's 4-6, not the brighter level that carries
// the point source's calibration).

namespace ocultacoes::sky {

/// The observer's instrument.
struct Telescope {
  double apertureMm;     // clear aperture D, millimetres
  double magnification;  // M; the exit pupil is D/M
  double transmission;   // of the optics, 0..1
};

/// The default telescope of an aperture: magnification D/2 (a 2 mm exit
/// pupil, the low-power view an occultation observer uses), transmission
/// 0.8.
Telescope telescopeOf(double apertureMm);

/// What the estimate needs to know of one contact.
struct ContactSky {
  double sunAltitudeDeg;           // true altitude of the Sun's centre
  double starAltitudeDeg;          // apparent altitude of the star
  double moonAltitudeDeg;          // altitude of the Moon's centre
  double illuminatedFraction;      // of the Moon's disc, 0..1
  double moonSemidiameterArcsec;   // topocentric
  double positionAngleDeg;         // of the contact on the limb, from north through east
  double brightLimbAngleDeg;       // position angle of the bright limb's middle
  Limb limb;                       // the half of the limb the contact is on
  std::optional<double> colourBV;  // the star's B - V, magnitudes; none when unknown
};

/// A contact's ContactSky from the geocentric Moon, Sun and observer (km,
/// equator of date), the site's geodetic latitude and local sidereal time
/// (degrees), and what the contact already knows: the Sun's true and the
/// star's apparent altitude and the position angle (degrees).
ContactSky contactSkyOf(Vec3 moonKm, Vec3 sunKm, Vec3 observerKm, double latitudeDeg,
                        double localSiderealDeg, double sunAltitudeDeg, double starAltitudeDeg,
                        double positionAngleDeg, std::optional<double> colourBV);

/// The estimate for one contact.
struct ContactVisibility {
  double terminatorDistanceArcsec;  // from the contact to the nearest sunlit point, 0 on the bright
                                    // limb
  double limitingMagnitude;         // faintest V seen there with the telescope
  double margin;                    // limitingMagnitude - V of the star
  int code;                         // 0 (cannot be seen) .. 9 (easy)
};

/// The Moon's apparent semidiameter, arcseconds, at a distance from the
/// observer (km).
double moonSemidiameter(double distanceKm);

/// The dark-sky limit of a telescope by the rule of thumb 2 + 5 log10 D(mm):
/// no estimate exceeds it.
double apertureLimit(double apertureMm);

/// The sky's brightness with no Moon, nL, where a star at apparent altitude
/// `starAltitudeDeg` stands, with the Sun's centre at true altitude
/// `sunAltitudeDeg`: the night sky (brighter toward the horizon) plus the
/// twilight, which grows smoothly with the Sun's altitude and levels off
/// at the day sky.
double skyBrightness(double sunAltitudeDeg, double starAltitudeDeg);

/// The Moon's light scattered by the atmosphere into the sky next to it,
/// nL: the moonlit sky, at the Moon's own place (the limb).
///
/// Notes:
/// 1. The Moon below the horizon gives none.
double moonlitSky(double illuminatedFraction, double moonAltitudeDeg, double starAltitudeDeg);

/// The surface brightness of the Moon's sunlit part, V magnitudes per
/// square arcsecond, before the atmosphere: its magnitude at the phase of
/// `illuminatedFraction` over its sunlit area.
double sunlitSurfaceBrightness(double illuminatedFraction, double semidiameterArcsec);

/// The brightness scattered from the sunlit part of the Moon to a point
/// `distanceArcsec` beyond it on the dark side, as a fraction of the sunlit
/// part's surface brightness: the seeing halo of its edge and the aureole.
double limbGlareFraction(double distanceArcsec, double illuminatedFraction,
                         double semidiameterArcsec);

/// The distance, arcseconds, from a point of the limb at position angle
/// `positionAngleDeg` to the nearest sunlit point of the disc (the
/// terminator or a cusp), the bright limb's middle at `brightLimbAngleDeg`.
///
/// Notes:
/// 1. A point of the sunlit half of the limb gives 0.
/// 2. The terminator is the half ellipse of semi-axes s and s |1 - 2 f|
///    across the cusp line; the nearest of its points is found by sampling
///    and golden sections (to about 0.01 arcsecond).
double terminatorDistance(double positionAngleDeg, double brightLimbAngleDeg,
                          double illuminatedFraction, double semidiameterArcsec);

/// The faintest V a telescope shows on a background of `backgroundNl` (nL,
/// as the observer's sky holds it) for a star at apparent altitude
/// `starAltitudeDeg`, never above `apertureLimit`.
double telescopicLimit(double backgroundNl, double starAltitudeDeg, const Telescope& telescope);

/// The sky part alone: the limit with the sky of `skyBrightness` and no Moon.
double skyLimit(double sunAltitudeDeg, double starAltitudeDeg, const Telescope& telescope);

/// The visibility code of a margin: 0 below 0, then one step per half
/// magnitude, 9 from 4 magnitudes up.
int visibilityCode(double margin);

/// The estimate for one contact of a star of visual magnitude
/// `magnitude`: at the bright limb the star must outshine the sunlit
/// surface it lies on (harder for a star of the Moon's colour), at the dark
/// limb the light scattered from the sunlit part, at a distance of
/// `terminatorDistance`; both over the twilight or day sky and the moonlit
/// sky.
///
/// Notes:
/// 1. A star of unknown colour at the bright limb is taken as of the
///    Moon's colour, the hardest case.
ContactVisibility estimateContact(const ContactSky& contact, double magnitude,
                                  const Telescope& telescope);

/// A planet's or an asteroid's disc as the estimate needs it.
struct DiscLook {
  double magnitude;            // integrated visual magnitude, V
  double diameterArcsec;       // apparent diameter of the disc
  double illuminatedFraction;  // of the body's disc, 0..1
};

/// The mean surface brightness of the sunlit part of a body's disc, V
/// magnitudes per square arcsecond, before the atmosphere: its magnitude
/// spread over that part, the fraction k of the disc's area pi r^2:
/// V + 2.5 log10(k pi r^2).
double discSurfaceBrightness(const DiscLook& disc);

/// The estimate for one contact of a planet's or an asteroid's disc. The
/// disc is seen either as a point (the star's rule for its light within
/// the seeing disc: all of it for a disc no wider than the seeing, else the
/// fraction (seeing / r)^2) or as a surface: its surface brightness through
/// its airmass against the background at its centre, one radius off the
/// limb (the sky, whose day level is a clear sky's surface brightness, the
/// moonlit sky and the sunlit limb's scattered light), seen when the
/// contrast is 0.02 or more (Blackwell 1946 for a large target, doubled). The margin is the
/// larger of the two, in magnitudes (for the surface, 2.5 log10 of the
/// contrast over 0.02); the limiting magnitude is the body's
/// magnitude plus the margin: the faintest a disc of that size could be and
/// still be seen.
///
/// Notes:
/// 1. A disc under twice the seeing (Neptune, the asteroids) is a point: the
///    star's rule with the body's magnitude, of unknown colour.
/// 2. The rings of Saturn are left out: the globe alone, its equatorial
///    diameter and its magnitude with the rings (the library's), which
///    overstates the globe's surface by up to a magnitude when the rings are
///    open; the estimate errs on the easy side there.
ContactVisibility estimateDiscContact(const ContactSky& contact, const DiscLook& disc,
                                      const Telescope& telescope);

}  // namespace ocultacoes::sky
