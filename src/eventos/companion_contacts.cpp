/*
 * Places a double star's companion on the sky from its separation and position angle, fits
 * elements to it for the primary's conjunction, and solves them at a site to time its contacts
 * against the primary's. A caller checks hasNearCompanion before companionStar, which reads both
 * measures without testing that they are present. Nothing is kept between calls.
 */
#include "eventos/companion_contacts.hpp"

#include <cmath>

#include "local/local_circumstances.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::eventos {

bool hasNearCompanion(const ephemeris::StarRecord& star) {
  return star.wdsRhoArcsec && star.wdsThetaDeg && *star.wdsRhoArcsec > 0 &&
         *star.wdsRhoArcsec <= kCompanionMaxArcsec;
}

ephemeris::StarRecord companionStar(const ephemeris::StarRecord& primary) {
  ephemeris::StarRecord c = primary;
  const double rho = *primary.wdsRhoArcsec / 3600 * sky::kDegToRad;
  const double theta = *primary.wdsThetaDeg * sky::kDegToRad;
  const double dec = primary.decDeg * sky::kDegToRad;
  // The point at angular distance rho in direction theta (north through
  // east) from (ra, dec): the spherical triangle with the pole.
  const double sinDec =
      std::sin(dec) * std::cos(rho) + std::cos(dec) * std::sin(rho) * std::cos(theta);
  // atan2 keeps the quadrant, and the division by cos(dec) is implicit: at dec 60, rho 10
  // arcseconds and theta 90, dRa is about 20 arcseconds.
  const double dRa = std::atan2(std::sin(theta) * std::sin(rho) * std::cos(dec),
                                std::cos(rho) - std::sin(dec) * sinDec);
  c.decDeg = std::asin(sinDec) * sky::kRadToDeg;
  // Adding 360 first keeps a step west across zero positive: 0.001 - 0.002 gives 359.999.
  c.raDeg = std::fmod(primary.raDeg + dRa * sky::kRadToDeg + 360, 360.0);
  c.magnitude = 0;
  c.component.clear();
  c.wds.clear();
  // Without a measure, hasNearCompanion is false for the result, so a companion yields no
  // companion of its own.
  c.wdsRhoArcsec.reset();
  c.wdsThetaDeg.reset();
  return c;
}

TrackElements neighbourElements(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star,
                                const ScreenedConjunction& conjunction, const FitInputs& inputs,
                                const ephemeris::PlaceFrame& first,
                                const ephemeris::PlaceFrame& last) {
  FitInputs own = inputs;
  own.firstPlace = ephemeris::starPlace(star, first);
  own.lastPlace = ephemeris::starPlace(star, last);
  // The new places replace the primary's entirely, so its instants are put back to keep both fits
  // on the same times.
  own.firstPlace.jdTt = inputs.firstPlace.jdTt;
  own.lastPlace.jdTt = inputs.lastPlace.jdTt;
  return elementsFromTrack(moon, eph, star, conjunction, own);
}

TrackElements companionElements(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& primary,
                                const ScreenedConjunction& conjunction,
                                const FitInputs& primaryInputs, const ephemeris::PlaceFrame& first,
                                const ephemeris::PlaceFrame& last) {
  return neighbourElements(moon, eph, companionStar(primary), conjunction, primaryInputs, first,
                           last);
}

CompanionContacts companionContacts(const TrackElements& companionFit, const ObserverSite& site,
                                    double primaryImmersionJdUt, double primaryEmersionJdUt) {
  CompanionContacts out{};
  LocalCircumstances lc = computeLocalCircumstances(companionFit.elements, site);
  // The contact times and steps carry meaning only when occulted is true.
  if (lc.outcome != LocalOutcome::Occulted) {
    return out;
  }
  out.occulted = true;
  out.immersionJdUt = companionFit.dateJd + lc.immersion.ut / 24;
  out.emersionJdUt = companionFit.dateJd + lc.emersion.ut / 24;
  // Positive when the companion's contact follows the primary's; 0.00001 day is 0.864 s.
  out.immersionStepSeconds = (out.immersionJdUt - primaryImmersionJdUt) * 86400;
  out.emersionStepSeconds = (out.emersionJdUt - primaryEmersionJdUt) * 86400;
  return out;
}

}  // namespace ocultacoes::eventos
