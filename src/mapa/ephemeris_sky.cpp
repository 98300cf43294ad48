#include "mapa/ephemeris_sky.hpp"

#include <algorithm>
#include <cmath>

#include "companion/coordinates.hpp"
#include "geometry/altitude.hpp"
#include "geometry/constants.hpp"

namespace ocultacoes::mapa {
namespace {

using ephemeris::Vec3;

constexpr double kRad = 3.141592653589793238462643383279502884 / 180;

double wrap360(double deg) {
  double r = std::fmod(deg, 360.0);
  return r < 0 ? r + 360 : r;
}

// North and east on the sky at the direction `d` (unit), frame of date.
struct SkyAxes {
  Vec3 north, east;
};
std::optional<SkyAxes> skyAxes(Vec3 d) {
  Vec3 east = ephemeris::cross({0, 0, 1}, d);
  double length = ephemeris::norm(east);
  if (!(length > 0)) {
    return std::nullopt;
  }
  east = (1 / length) * east;
  return SkyAxes{ephemeris::cross(d, east), east};
}

}  // namespace

std::optional<SheetSkyPoint> EphemerisSky::at(double ut, double latitude, double longitudeEast,
                                              double heightMetres) const {
  double jdUt = companion::julianDay(day_, ut);
  double jdTt = jdUt + elements_.deltaT / 86400;
  ObserverSite site = companion::toObserverSite({.name = {},
                                                 .latitude = latitude,
                                                 .longitudeEast = longitudeEast,
                                                 .heightMetres = heightMetres});
  double lst = eph_.siderealTimeDeg(jdUt) + longitudeEast;
  double theta = lst * kRad;
  double earthKm = kEquatorialRadiusMetres / 1000;
  Vec3 observer{site.rhoCosPhi * std::cos(theta) * earthKm,
                site.rhoCosPhi * std::sin(theta) * earthKm, site.rhoSinPhi * earthKm};
  Vec3 moon = eph_.moonKm(jdTt);
  Vec3 sun = eph_.sunKm(jdTt);
  Vec3 toMoon = moon - observer;
  Vec3 toSun = sun - observer;
  double moonDistance = ephemeris::norm(toMoon);
  Vec3 m = ephemeris::unit(toMoon);
  Vec3 s = ephemeris::unit(toSun);
  // The horizon: zenith along the geodetic normal, north toward the pole.
  double phi = latitude * kRad;
  Vec3 zenith{std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
  Vec3 eastH{-std::sin(theta), std::cos(theta), 0};
  Vec3 northH = ephemeris::cross(zenith, eastH);
  double moonTrue = std::asin(std::clamp(ephemeris::dot(m, zenith), -1.0, 1.0)) / kRad;
  double sunTrue = std::asin(std::clamp(ephemeris::dot(s, zenith), -1.0, 1.0)) / kRad;
  double azimuth = wrap360(std::atan2(ephemeris::dot(m, eastH), ephemeris::dot(m, northH)) / kRad);
  // Refracted as the core refracts the star.
  double sinAlt = std::sin(moonTrue * kRad);
  double cosAlt = std::cos(moonTrue * kRad);
  Altitude apparent = starAltitude(DR * 90, sinAlt, cosAlt, 1);
  double moonApparent = apparent.defined ? apparent.apparentAlt : moonTrue;
  // The bright limb's middle: the Sun's direction on the sky at the Moon.
  double chi = 0;
  if (std::optional<SkyAxes> axes = skyAxes(m)) {
    chi = wrap360(std::atan2(ephemeris::dot(s, axes->east), ephemeris::dot(s, axes->north)) / kRad);
  }
  Vec3 moonToSun = sun - moon;
  Vec3 moonToObserver = observer - moon;
  double phase = std::atan2(ephemeris::norm(ephemeris::cross(moonToSun, moonToObserver)),
                            ephemeris::dot(moonToSun, moonToObserver));
  double eps = eph_.obliquityDeg(jdTt) * kRad;
  Vec3 eclipticPole{0, -std::sin(eps), std::cos(eps)};
  bool waxing = ephemeris::dot(ephemeris::cross(sun, moon), eclipticPole) > 0;
  return SheetSkyPoint{sunTrue,
                       moonApparent,
                       azimuth,
                       moonDistance,
                       chi,
                       std::numeric_limits<double>::quiet_NaN(),
                       (1 + std::cos(phase)) / 2,
                       waxing};
}

}  // namespace ocultacoes::mapa
