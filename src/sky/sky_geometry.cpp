/*
 * Turns positions and angles into what an observer sees of the Moon and of a body's altitude. The
 * functions hold no state, take and return angles in degrees, and use radians only inside. They
 * chain through their results: phaseAngle supplies the argument of illuminatedFraction, and
 * brightLimbPositionAngle supplies the reference angle of limbAt.
 */
#include "sky/sky_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace ocultacoes::sky {

Vec3 unitFromRaDec(double raDeg, double decDeg) {
  double ra = raDeg * kDegToRad;
  double dec = decDeg * kDegToRad;
  return {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}

double illuminatedFraction(double phaseAngleDeg) {
  return (1 + std::cos(phaseAngleDeg * kDegToRad)) / 2;
}

double phaseAngle(Vec3 moon, Vec3 sun, Vec3 observer) {
  Vec3 toSun = sun - moon;
  Vec3 toObserver = observer - moon;
  // atan2 of |a x b| and a.b keeps the full precision near 0 and 180.
  return std::atan2(norm(cross(toSun, toObserver)), dot(toSun, toObserver)) * kRadToDeg;
}

double brightLimbPositionAngle(Vec3 moon, Vec3 sun, Vec3 observer) {
  Vec3 m = unit(moon - observer);
  Vec3 s = unit(sun - observer);
  // North and east on the sky at the Moon's place: east is the direction of
  // growing right ascension, pole x Moon.
  Vec3 pole{0, 0, 1};
  // Its length is the cosine of the Moon's declination, so it must be normalised, and it vanishes
  // at the pole.
  Vec3 east = cross(pole, m);
  double eastLength = norm(east);
  if (eastLength == 0) {
    return 0;
  }
  east = (1 / eastLength) * east;
  Vec3 north = cross(m, east);
  return normalisePositive(std::atan2(dot(s, east), dot(s, north)) * kRadToDeg);
}

Limb limbAt(double contactPaDeg, double brightLimbPaDeg) {
  // Taken the short way round: 350 and 10 differ by 20, so that contact is bright.
  double difference = std::fabs(angleDifference(brightLimbPaDeg, contactPaDeg));
  return difference <= 90 ? Limb::Bright : Limb::Dark;
}

Phase phaseOf(Vec3 moon, Vec3 sun, double obliquityDeg) {
  double eps = obliquityDeg * kDegToRad;
  Vec3 eclipticPole{0, -std::sin(eps), std::cos(eps)};
  // The sign follows the sine of the Moon's longitude minus the Sun's; exactly zero counts as
  // waning.
  return dot(cross(sun, moon), eclipticPole) > 0 ? Phase::Waxing : Phase::Waning;
}

Vec3 siteVector(double rhoCosPhi, double rhoSinPhi, double localSiderealDeg) {
  double theta = localSiderealDeg * kDegToRad;
  return {rhoCosPhi * std::cos(theta), rhoCosPhi * std::sin(theta), rhoSinPhi};
}

double trueAltitude(double raDeg, double decDeg, double latitudeDeg, double localSiderealDeg) {
  double phi = latitudeDeg * kDegToRad;
  double dec = decDeg * kDegToRad;
  // Needs no reduction to one turn, since only its cosine is used.
  double hourAngle = (localSiderealDeg - raDeg) * kDegToRad;
  double s = std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(hourAngle);
  return std::asin(std::clamp(s, -1.0, 1.0)) * kRadToDeg;
}

}  // namespace ocultacoes::sky
