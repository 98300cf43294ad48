#pragma once

// The companion of a double star: where the core sees it, and its contacts
// at a site, solved as for any star.

#include <optional>

#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/conjunction_search.hpp"
#include "eventos/prediction_record.hpp"
#include "eventos/sampled_track.hpp"
#include "eventos/track_elements.hpp"
#include "geometry/observer_site.hpp"

namespace ocultacoes::eventos {

/// A companion this near its primary is predicted (arcseconds).
inline constexpr double kCompanionMaxArcsec = 60;

/// Whether `star`'s pair has a measure that puts its companion within
/// kCompanionMaxArcsec (and not on the primary).
bool hasNearCompanion(const ephemeris::StarRecord& star);

/// The companion as a star: the primary's place (ICRS, J2000.0) moved by the
/// pair's separation rho along its position angle theta, on the sphere,
/// with the primary's motion and parallax; named after the primary.
/// Notes:
/// 1. The measure is that of its year: the pair's orbital motion since is
///    not known here and is left out.
ephemeris::StarRecord companionStar(const ephemeris::StarRecord& primary);

/// The elements of `star`, a star near the one whose conjunction and fit
/// inputs are given (its companion, or another component of its system),
/// for that conjunction: the same instants, sidereal times and TT - UT,
/// `star`'s own places from the same frames of the library. No library
/// call, so any thread may make them.
TrackElements neighbourElements(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star,
                                const ScreenedConjunction& conjunction, const FitInputs& inputs,
                                const ephemeris::PlaceFrame& first,
                                const ephemeris::PlaceFrame& last);

/// The elements of `primary`'s companion (companionStar) so made.
TrackElements companionElements(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& primary,
                                const ScreenedConjunction& conjunction,
                                const FitInputs& primaryInputs, const ephemeris::PlaceFrame& first,
                                const ephemeris::PlaceFrame& last);

/// The companion's contacts at `site`, from `companionFit` (the elements of
/// companionStar(primary), or of another component, for the same
/// conjunction), against the primary's immersion and emersion (Julian
/// days, UT). Not occulted when the companion's path misses the site.
CompanionContacts companionContacts(const TrackElements& companionFit, const ObserverSite& site,
                                    double primaryImmersionJdUt, double primaryEmersionJdUt);

}  // namespace ocultacoes::eventos
