#pragma once

#include "elements/element_set.hpp"
#include "geometry/observer_site.hpp"

namespace ocultacoes {

/// What the local circumstances of a site come to.
enum class LocalOutcome {
  Occulted,           // |m| <= 1 and both contacts found
  NotOcculted,        // |m| > 1: the maximum is the conjunction
  SiteUndefined,      // the latitude or longitude is not finite
  MaximumNotFound,    // the closest approach has no solution
  DistanceUndefined,  // m at the maximum is not finite (no shadow radius or no relative motion)
  ContactsNotFound,   // |m| <= 1 but a contact has no solution
  TimeUndefined,      // |m| <= 1 but a UT or the duration is not finite
  AltitudeUndefined,  // an evaluation had no altitude: nothing can be computed from the site
};

/// Where the computation met the instant with no altitude
/// (`LocalOutcome::AltitudeUndefined`); what was found before it holds.
enum class AltitudeStop {
  None,         // it did not
  AtMaximum,    // solving the closest approach
  AtContacts,   // solving the contacts (m is known)
  AtImmersion,  // evaluating the immersion instant found (m and the instants are known)
  AtEmersion,   // evaluating the emersion instant (the immersion's angles are known too)
};

/// One instant of the local circumstances.
struct LocalInstant {
  double t;              // hours from T0 (TT)
  double ut;             // UT, hours from 0 h of the day of T0, not reduced to 0..24
  double positionAngle;  // AP, degrees, from north through east
  double vertexAngle;    // AV, degrees, from the zenith direction
  double apparentAlt;    // apparent altitude of the body, degrees
  double trueAlt;        // true altitude of the body, degrees
};

/// The local circumstances of one observer.
struct LocalCircumstances {
  LocalOutcome outcome;
  AltitudeStop altitudeStop;  // None unless the outcome is AltitudeUndefined
  double m;                   // at the maximum, shadow radii (> 0 north of the centre line)
  LocalInstant immersion;     // Occulted (and at AtEmersion)
  LocalInstant maximum;       // Occulted and NotOcculted: the closest approach
  LocalInstant emersion;      // Occulted
  double durationHours;       // emersion.t - immersion.t, Occulted
};

/// The local circumstances of a site: the closest approach, and when the
/// site sees the occultation (|m| <= 1) the immersion and emersion, with
/// the angles and altitudes of each instant.
///
/// Notes:
/// 1. UT = (T0 + t) - deltaT/3600 (`universalTime`).
/// 2. The outcome says which of the cases in `LocalOutcome` holds, in this
///    order of checks: site, maximum, distance, contacts, times. Fields not
///    reached are NaN.
/// 3. The instants are evaluated again at the contact times found, so their
///    angles and altitudes belong to exactly those instants; the maximum's
///    state is the one the closest approach ended on.
LocalCircumstances computeLocalCircumstances(const ElementSet& elements, const ObserverSite& site);

}  // namespace ocultacoes
