#include "reducao/reduction.hpp"

#include <cmath>
#include <limits>

#include "companion/cli.hpp"
#include "eventos/prediction.hpp"
#include "eventos/track_elements.hpp"
#include "geometry/plane_state.hpp"
#include "local/local_circumstances.hpp"

namespace ocultacoes::reducao {

namespace {

using ephemeris::Vec3;

constexpr double kArcsecPerRadian = 180 * 3600 / 3.141592653589793238462643383279502884;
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

std::string minutesText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::fabs(seconds) / 60);
  return text;
}

}  // namespace

double heightAboveLimbArcsec(const ElementSet& e, const ObserverSite& site, double t,
                             double moonDistanceRadii) {
  PlaneState p = evaluatePlane(e, site, t);
  if (!p.altitudeDefined) return std::numeric_limits<double>::quiet_NaN();
  double alongAxis = std::sqrt(moonDistanceRadii * moonDistanceRadii - p.x * p.x - p.y * p.y);
  return (std::hypot(p.u, p.v) - p.L) / (alongAxis - p.zeta) * kArcsecPerRadian;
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
      std::string why = std::string("a ") + minutesText(away) + " min da " +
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
    if (std::fabs(away) > kFarthestTimingSeconds) {
      throw companion::Failure("a estrela não é ocultada no local, e o instante está a " +
                               minutesText(away) + " min da maior aproximação");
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
      ephemeris::kEarthRadiusKm * eventos::siteVector(obs.rhoCosPhi, obs.rhoSinPhi, localSidereal);
  const Vec3 sunDirection = unit(sun);
  r.sunAltitude = eventos::trueAltitude(
      std::atan2(sunDirection.y, sunDirection.x) * eventos::kRadToDeg,
      std::asin(sunDirection.z) * eventos::kRadToDeg, timing.site.latitude, localSidereal);
  r.illuminatedFraction = eventos::illuminatedFraction(eventos::phaseAngle(moon, sun, site));
  r.starAltitude = evaluatePlane(e, obs, t).apparentAlt;

  if (r.outcome == Outcome::NotOcculted) {
    const PlaneState at = evaluatePlane(e, obs, lc.maximum.t);
    const double distance = norm(eph_.moonEarthRadii(fit.jdDay + (e.T0 + lc.maximum.t) / 24));
    r.minimumDistanceArcsec =
        (std::fabs(lc.m) - 1) * at.L / (std::sqrt(distance * distance - at.x * at.x - at.y * at.y) - at.zeta) *
        kArcsecPerRadian;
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
      const double slope = (heightWith(deltaT + kRateHalfStepSeconds) -
                            heightWith(deltaT - kRateHalfStepSeconds)) /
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

  // The angles of the predicted contact, as ocultacoes-eventos gives them.
  eventos::TrackElements track{e, fit.jdDay, fit.fitStart, fit.fitEnd, fit.conjunction.place};
  const eventos::EventPrediction prediction =
      eventos::predictEvent(eph_, track, star, timing.site);
  const eventos::ContactPrediction& contact = disappears ? prediction.immersion : prediction.emersion;
  r.positionAngle = reference->positionAngle;
  r.axisAngle = contact.axisAngle;
  r.cuspAngle = contact.cuspAngle;
  r.cusp = contact.cusp;
  r.librationLongitude = contact.librationLongitude;
  r.librationLatitude = contact.librationLatitude;
  r.limb = eventos::limbAt(reference->positionAngle, contact.brightLimbAngle);
  return r;
}

}  // namespace ocultacoes::reducao
