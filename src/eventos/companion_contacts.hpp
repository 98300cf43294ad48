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

/// The elements of `primary`'s companion for the conjunction the primary's
/// fit inputs are for: the same instants, sidereal times and TT - UT, the
/// companion's own places from the same frames of the library.
TrackElements companionElements(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& primary,
                                const ScreenedConjunction& conjunction,
                                const FitInputs& primaryInputs, const ephemeris::PlaceFrame& first,
                                const ephemeris::PlaceFrame& last);

/// The companion's contacts at `site`, from `companionFit` (the elements of
/// companionStar(primary) for the same conjunction), against the
/// primary's immersion and emersion (Julian days, UT). Not occulted when
/// the companion's path misses the site.
CompanionContacts companionContacts(const TrackElements& companionFit, const ObserverSite& site,
                                    double primaryImmersionJdUt, double primaryEmersionJdUt);

}  // namespace ocultacoes::eventos
