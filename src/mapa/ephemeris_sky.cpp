/*
 * Places the Moon and the Sun in the sky of one site at a given UT. The observer and both bodies
 * are put in one Earth-centred frame in kilometres, and subtracting the observer gives the
 * directions seen from the site. Altitudes, azimuth, distance and the Moon's axis angle follow
 * from those directions, while the phase is judged from the Earth's centre.
 */
#include "mapa/ephemeris_sky.hpp"

#include <algorithm>
#include <cmath>

#include "companion/coordinates.hpp"
#include "geometry/altitude.hpp"
#include "geometry/constants.hpp"
#include "sky/angles.hpp"
#include "sky/moon_orientation.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::mapa {

std::optional<SheetSkyPoint> EphemerisSky::at(double ut, double latitude, double longitudeEast,
                                              double heightMetres) const {
  double jdUt = companion::julianDay(day_, ut);
  // The bodies are looked up in TT but the Earth's rotation below in UT, so both dates are needed;
  // deltaT is in seconds, and 86.4 s adds 0.001 day.
  double jdTt = jdUt + elements_.deltaT / 86400;
  ObserverSite site = companion::toObserverSite({.name = {},
                                                 .latitude = latitude,
                                                 .longitudeEast = longitudeEast,
                                                 .heightMetres = heightMetres});
  double lst = eph_.siderealTimeDeg(jdUt) + longitudeEast;
  double earthKm = kEquatorialRadiusMetres / 1000;
  // Scaled to kilometres to match the ephemeris vectors it is subtracted from.
  sky::Vec3 observer = earthKm * sky::siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
  sky::Vec3 moon = eph_.moonKm(jdTt);
  sky::Vec3 sun = eph_.sunKm(jdTt);
  sky::Vec3 toMoon = moon - observer;
  sky::Vec3 toSun = sun - observer;
  // The right ascension may come out negative, which is harmless to the azimuth, where the hour
  // angle enters only through its sine and cosine.
  auto raDec = [](sky::Vec3 v, double& ra, double& dec) {
    ra = std::atan2(v.y, v.x) * sky::kRadToDeg;
    dec = std::atan2(v.z, std::hypot(v.x, v.y)) * sky::kRadToDeg;
  };
  double moonRa, moonDec, sunRa, sunDec;
  raDec(toMoon, moonRa, moonDec);
  raDec(toSun, sunRa, sunDec);
  double moonTrue = sky::trueAltitude(moonRa, moonDec, latitude, lst);
  double hourAngle = (lst - moonRa) * sky::kDegToRad;
  double phi = latitude * sky::kDegToRad, dec = moonDec * sky::kDegToRad;
  // Counted from north through east. For a site and Moon both at latitude and declination 0 with
  // hour angle 90, atan2(-1, 0) gives -90, which becomes 270, due west.
  double azimuth =
      sky::normalisePositive(std::atan2(-std::cos(dec) * std::sin(hourAngle),
                                        std::sin(dec) * std::cos(phi) -
                                            std::cos(dec) * std::sin(phi) * std::cos(hourAngle)) *
                             sky::kRadToDeg);
  // The Moon refracted by the core's formula, as the star is.
  Altitude refracted = starAltitude(DR * 90, std::sin(moonTrue * sky::kDegToRad),
                                    std::cos(moonTrue * sky::kDegToRad), 1);
  sky::MoonOrientation face =
      sky::moonOrientation(toMoon, jdTt, eph_.obliquityDeg(jdTt), eph_.nutationLongitudeDeg(jdTt));
  // Where refraction is undefined the Moon's true altitude stands in; the Sun's altitude is always
  // the true one.
  return SheetSkyPoint{sky::trueAltitude(sunRa, sunDec, latitude, lst),
                       refracted.defined ? refracted.apparentAlt : moonTrue,
                       azimuth,
                       sky::norm(toMoon),
                       sky::brightLimbPositionAngle(moon, sun, observer),
                       face.axisPositionAngleDeg,
                       sky::illuminatedFraction(sky::phaseAngle(moon, sun, observer)),
                       sky::phaseOf(moon, sun, eph_.obliquityDeg(jdTt)) == sky::Phase::Waxing};
}

}  // namespace ocultacoes::mapa
