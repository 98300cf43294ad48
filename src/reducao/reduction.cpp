#include "reducao/reduction.hpp"

#include <cmath>
#include <limits>

#include "companion/cli.hpp"
#include "geometry/cusp_angle.hpp"
#include "geometry/plane_state.hpp"
#include "local/local_circumstances.hpp"
#include "sky/angles.hpp"
#include "sky/moon_orientation.hpp"

namespace ocultacoes::reducao {

namespace {

using sky::kArcsecondsPerRadian;
using sky::Vec3;
constexpr double kSecondsPerHour = 3600;
/// Half the span of the central differences, seconds.
constexpr double kRateHalfStepSeconds = 0.5;
/// Elements kept for further timings of the same nights.
constexpr std::size_t kKeptFits = 64;

bool sameStar(const ephemeris::StarRecord& a, const ephemeris::StarRecord& b) {
  return a.raDeg == b.raDeg && a.decDeg == b.decDeg && a.pmRaMasPerYear == b.pmRaMasPerYear &&
         a.pmDecMasPerYear == b.pmDecMasPerYear && a.parallaxMas == b.parallaxMas &&
         a.radialVelocityKmS == b.radialVelocityKmS;
}

/// Hours from T0 (TT) of a UT instant under the elements' TT - UT.
double hoursFromT0(const ephemeris::ElementFit& fit, const ElementSet& e, double jdUt) {
  return (jdUt - fit.jdDay) * 24 + e.deltaT / kSecondsPerHour - e.T0;
}

/// The Julian day (UT) of an instant of the local circumstances.
double julianDayOf(const ephemeris::ElementFit& fit, const LocalInstant& at) {
  return fit.jdDay + at.ut / 24;
}

/// The Moon's distance from the site along the shadow axis, Earth radii:
/// its geocentric distance's part along the axis less the site's zeta.
double observerDistance(const PlaneState& p, double moonDistanceRadii) {
  return std::sqrt(moonDistanceRadii * moonDistanceRadii - p.x * p.x - p.y * p.y) - p.zeta;
}

/// "4.2 min", "3.5 h", "7.4 dias": how far a timing is from an instant.
std::string durationText(double seconds) {
  const double away = std::fabs(seconds);
  char text[48];
  if (away < 2 * 3600) {
    std::snprintf(text, sizeof text, "%.1f min", away / 60);
  } else if (away < 2 * 86400) {
    std::snprintf(text, sizeof text, "%.1f h", away / 3600);
  } else {
    std::snprintf(text, sizeof text, "%.1f dias", away / 86400);
  }
  return text;
}

}  // namespace

double heightAboveLimbArcsec(const ElementSet& e, const ObserverSite& site, double t,
                             double moonDistanceRadii) {
  PlaneState p = evaluatePlane(e, site, t);
  if (!p.altitudeDefined) return std::numeric_limits<double>::quiet_NaN();
  return (std::hypot(p.u, p.v) - p.L) / observerDistance(p, moonDistanceRadii) *
         kArcsecondsPerRadian;
}

Reducer::Reducer(const ephemeris::Ephemeris& eph, std::optional<double> deltaTSeconds)
    : eph_(eph), deltaT_(deltaTSeconds) {}

const ephemeris::ElementFit& Reducer::fitFor(const ephemeris::StarRecord& star, double jdUt) {
  for (const Kept& k : kept_) {
    if (sameStar(k.star, star) && std::fabs(jdUt - k.fit.conjunction.jdTt) < 0.3) return k.fit;
  }
  double deltaT = deltaT_ ? *deltaT_ : eph_.deltaTSeconds(jdUt);
  ephemeris::ElementFitOptions options;
  options.deltaTSeconds = deltaT_;
  ephemeris::ElementFit fit = ephemeris::fitElements(eph_, star, jdUt + deltaT / 86400, options);
  if (kept_.size() == kKeptFits) kept_.erase(kept_.begin());
  kept_.push_back({star, std::move(fit)});
  return kept_.back().fit;
}

Reduction Reducer::reduce(const ephemeris::StarRecord& star, const Timing& timing,
                          bool subtractPersonalEquation) {
  Reduction r{};
  r.observedJdUt = timing.jdUt;
  if (subtractPersonalEquation && timing.personalEquationS) {
    r.observedJdUt -= *timing.personalEquationS / 86400;
  }
  const ephemeris::ElementFit& fit = fitFor(star, r.observedJdUt);
  const ElementSet& e = fit.elements;
  r.deltaTSeconds = e.deltaT;
  r.deltaTDefault = fit.deltaTDefault;
  const ObserverSite obs = companion::toObserverSite(timing.site);
  const LocalCircumstances lc = computeLocalCircumstances(e, obs);
  const double t = hoursFromT0(fit, e, r.observedJdUt);
  const double jdTt = fit.jdDay + (e.T0 + t) / 24;
  const double moonDistance = norm(eph_.moonEarthRadii(jdTt));

  // The instant the timing is reduced against.
  const bool disappears = timing.phenomenon == Phenomenon::Disappearance;
  const LocalInstant* reference = nullptr;
  if (lc.outcome == LocalOutcome::Occulted) {
    r.outcome = Outcome::Reduced;
    reference = disappears ? &lc.immersion : &lc.emersion;
    const LocalInstant& other = disappears ? lc.emersion : lc.immersion;
    const double away = (t - reference->t) * kSecondsPerHour;
    if (std::fabs(away) > kFarthestTimingSeconds) {
      std::string why = std::string("a ") + durationText(away) + " da " +
                        (disappears ? "imersão" : "emersão") + " prevista";
      if (std::fabs(t - other.t) * kSecondsPerHour <= kFarthestTimingSeconds) {
        why += std::string(", perto da ") + (disappears ? "emersão" : "imersão") +
               ": o fenômeno seria " + (disappears ? "R" : "D") + "?";
      }
      throw companion::Failure(why);
    }
  } else if (lc.outcome == LocalOutcome::NotOcculted) {
    r.outcome = Outcome::NotOcculted;
    reference = &lc.maximum;
    const double away = (t - reference->t) * kSecondsPerHour;
    if (std::fabs(away) > kFarthestFromClosestApproachSeconds) {
      throw companion::Failure("a estrela não é ocultada no local, e o instante está a " +
                               durationText(away) + " da maior aproximação");
    }
  } else {
    throw companion::Failure("as circunstâncias locais não têm solução no local");
  }
  r.predictedJdUt = julianDayOf(fit, *reference);
  r.residualSeconds = (r.observedJdUt - r.predictedJdUt) * 86400;

  // The sky at the observed instant: the Sun, the phase, the star's altitude.
  const double jdUt = r.observedJdUt;
  const double localSidereal = eph_.siderealTimeDeg(jdUt) + timing.site.longitudeEast;
  const Vec3 sun = eph_.sunKm(jdTt);
  const Vec3 moon = eph_.moonKm(jdTt);
  const Vec3 site =
      ephemeris::kEarthRadiusKm * sky::siteVector(obs.rhoCosPhi, obs.rhoSinPhi, localSidereal);
  const Vec3 sunDirection = unit(sun);
  r.sunAltitude = sky::trueAltitude(std::atan2(sunDirection.y, sunDirection.x) * sky::kRadToDeg,
                                    std::asin(sunDirection.z) * sky::kRadToDeg,
                                    timing.site.latitude, localSidereal);
  r.illuminatedFraction = sky::illuminatedFraction(sky::phaseAngle(moon, sun, site));
  r.starAltitude = evaluatePlane(e, obs, t).apparentAlt;

  if (r.outcome == Outcome::NotOcculted) {
    // The least height is at the closest approach, |m| - 1 shadow radii.
    const PlaneState at = evaluatePlane(e, obs, lc.maximum.t);
    const double distance = norm(eph_.moonEarthRadii(fit.jdDay + (e.T0 + lc.maximum.t) / 24));
    r.passedNorth = lc.m > 0;
    r.minimumDistanceArcsec =
        (std::fabs(lc.m) - 1) * at.L / observerDistance(at, distance) * kArcsecondsPerRadian;
    return r;
  }

  // O - C, its rate, and the TT - UT that would make it zero.
  r.residualArcsec = heightAboveLimbArcsec(e, obs, t, moonDistance);
  const double step = kRateHalfStepSeconds / kSecondsPerHour;
  r.rateArcsecPerSecond = (heightAboveLimbArcsec(e, obs, t + step, moonDistance) -
                           heightAboveLimbArcsec(e, obs, t - step, moonDistance)) /
                          (2 * kRateHalfStepSeconds);
  if (std::fabs(r.rateArcsecPerSecond) >= kSlowestRateForDeltaT) {
    ElementSet shifted = e;
    const auto heightWith = [&](double deltaT) {
      shifted.deltaT = deltaT;
      return heightAboveLimbArcsec(shifted, obs, hoursFromT0(fit, shifted, jdUt), moonDistance);
    };
    double deltaT = e.deltaT;
    for (int pass = 0; pass < 8; ++pass) {
      const double h = heightWith(deltaT);
      const double slope =
          (heightWith(deltaT + kRateHalfStepSeconds) - heightWith(deltaT - kRateHalfStepSeconds)) /
          (2 * kRateHalfStepSeconds);
      // The Moon's own motion must move the star across the limb: when the
      // Earth's turning does nearly all of it, no TT - UT is told apart.
      if (!(std::fabs(slope) >= kSlowestRateForDeltaT / 4)) break;
      const double change = -h / slope;
      deltaT += change;
      if (std::fabs(change) < 1e-5) {
        r.impliedDeltaT = deltaT;
        break;
      }
    }
  }

  // The angles of the predicted contact on the Moon's face: the bright
  // limb's position angle gives the limb and the cusp angle, the Moon's
  // orientation from the site the axis angle and the librations.
  const double contactJdUt = r.predictedJdUt;
  const double contactJdTt = fit.jdDay + (e.T0 + reference->t) / 24;
  const Vec3 contactMoon = eph_.moonKm(contactJdTt);
  const Vec3 contactSite =
      ephemeris::kEarthRadiusKm *
      sky::siteVector(obs.rhoCosPhi, obs.rhoSinPhi,
                      eph_.siderealTimeDeg(contactJdUt) + timing.site.longitudeEast);
  const double brightLimb =
      sky::brightLimbPositionAngle(contactMoon, eph_.sunKm(contactJdTt), contactSite);
  const CuspAngle cusp = cuspAngle(reference->positionAngle, brightLimb);
  const sky::MoonOrientation face =
      sky::moonOrientation(contactMoon - contactSite, contactJdTt, eph_.obliquityDeg(contactJdTt),
                           eph_.nutationLongitudeDeg(contactJdTt));
  r.positionAngle = reference->positionAngle;
  r.axisAngle = sky::normalisePositive(reference->positionAngle - face.axisPositionAngleDeg);
  r.cuspAngle = cusp.angle;
  r.cusp = cusp.cusp;
  r.librationLongitude = face.librationLongitudeDeg;
  r.librationLatitude = face.librationLatitudeDeg;
  r.limb = sky::limbAt(reference->positionAngle, brightLimb);
  return r;
}

}  // namespace ocultacoes::reducao
