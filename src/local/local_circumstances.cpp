/*
 * Works out what one site sees of an occultation, solving the closest approach first and the two
 * contacts only when the shadow reaches the site. The plane state at the maximum drives what
 * follows: it decides between a miss and an occultation, seeds both contact solves and supplies
 * the maximum's own angles. Results build up in one struct that starts as NaN, so an early return
 * hands back just what was established by then.
 */
#include "local/local_circumstances.hpp"

#include <cmath>
#include <limits>

#include "elements/universal_time.hpp"
#include "geometry/limb_angles.hpp"
#include "geometry/plane_state.hpp"
#include "local/contact_solver.hpp"

namespace ocultacoes {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Time, angles and altitudes all come from the one plane state, so p must have been evaluated at
// the very instant to be reported.
LocalInstant instantFrom(const ElementSet& e, const ObserverSite& site, const PlaneState& p) {
  LimbAngles angles = contactAngles(p, site);
  return {p.t,      universalTime(e, p.t), angles.positionAngle, angles.vertexAngle, p.apparentAlt,
          p.trueAlt};
}

LocalInstant unknownInstant() {
  return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
}

}  // namespace

LocalCircumstances computeLocalCircumstances(const ElementSet& e, const ObserverSite& site) {
  LocalCircumstances c{LocalOutcome::SiteUndefined,
                       AltitudeStop::None,
                       kNaN,
                       unknownInstant(),
                       unknownInstant(),
                       unknownInstant(),
                       kNaN};
  if (!std::isfinite(site.latitude) || !std::isfinite(site.longitude)) {
    return c;
  }
  ClosestApproach max = solveClosestApproach(e, site);
  if (max.status == SolveStatus::AltitudeUndefined) {
    c.outcome = LocalOutcome::AltitudeUndefined;
    c.altitudeStop = AltitudeStop::AtMaximum;
    return c;
  }
  if (max.status != SolveStatus::Solved) {
    c.outcome = LocalOutcome::MaximumNotFound;
    return c;
  }
  c.m = max.state.m;
  // Has to precede the |m| > 1 test: a NaN compares false there and would go on to the contact
  // solver as if the star were hidden.
  if (!std::isfinite(c.m)) {
    c.outcome = LocalOutcome::DistanceUndefined;
    return c;
  }
  if (std::fabs(c.m) > 1) {
    c.outcome = LocalOutcome::NotOcculted;
    c.maximum = instantFrom(e, site, max.state);
    return c;
  }

  ContactSolution immersion = solveContact(e, site, max.state, Contact::Immersion);
  // Starting as NoSolution lets a failed immersion skip the second solve and still end in one of
  // the two failure returns below.
  ContactSolution emersion{SolveStatus::NoSolution, kNaN, 0};
  if (immersion.status == SolveStatus::Solved) {
    emersion = solveContact(e, site, max.state, Contact::Emersion);
  }
  if (immersion.status == SolveStatus::AltitudeUndefined ||
      emersion.status == SolveStatus::AltitudeUndefined) {
    c.outcome = LocalOutcome::AltitudeUndefined;
    c.altitudeStop = AltitudeStop::AtContacts;
    return c;
  }
  if (immersion.status != SolveStatus::Solved || emersion.status != SolveStatus::Solved) {
    c.outcome = LocalOutcome::ContactsNotFound;
    return c;
  }
  // Times go in before angles, so a return for a UT that is not finite still carries the instants.
  // Contacts at t = -0.4 and 0.6 give 1.0 h.
  c.durationHours = emersion.t - immersion.t;
  c.immersion.t = immersion.t;
  c.maximum.t = max.tmax;
  c.emersion.t = emersion.t;
  bool finiteTimes = std::isfinite(c.durationHours);
  for (LocalInstant* instant : {&c.immersion, &c.maximum, &c.emersion}) {
    instant->ut = universalTime(e, instant->t);
    finiteTimes = finiteTimes && std::isfinite(instant->ut);
  }
  if (!finiteTimes) {
    c.outcome = LocalOutcome::TimeUndefined;
    return c;
  }

  // The maximum's state is already at hand, evaluated at exactly tmax; each
  // contact is evaluated again at its instant.
  c.maximum = instantFrom(e, site, max.state);
  const struct {
    double t;
    AltitudeStop stop;
    LocalInstant* instant;
  } contacts[] = {{immersion.t, AltitudeStop::AtImmersion, &c.immersion},
                  {emersion.t, AltitudeStop::AtEmersion, &c.emersion}};
  for (const auto& contact : contacts) {
    // Immersion goes first, so when emersion has no altitude the immersion is already complete.
    PlaneState p = evaluatePlane(e, site, contact.t);
    if (!p.altitudeDefined) {
      c.outcome = LocalOutcome::AltitudeUndefined;
      c.altitudeStop = contact.stop;
      return c;
    }
    *contact.instant = instantFrom(e, site, p);
  }
  c.outcome = LocalOutcome::Occulted;
  return c;
}

}  // namespace ocultacoes
