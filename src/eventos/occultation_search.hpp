#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/occultation_event.hpp"
#include "eventos/track_elements.hpp"

namespace ocultacoes::eventos {

/// What to search: stars, sites and a span of time.
struct SearchRequest {
  std::vector<ephemeris::StarRecord> stars;
  std::vector<companion::GeoSite> sites;
  double fromJdUt;  // first instant, Julian day (UT)
  double toJdUt;    // end of the span (excluded), Julian day (UT)
};

/// The elements made for one conjunction.
struct ConjunctionElements {
  std::size_t star;       // index into SearchRequest::stars
  TrackElements fitted;   //
};

/// Everything the search found.
struct SearchResult {
  std::vector<OccultationEvent> events;          // every site, sorted by immersion, then site
  std::vector<std::size_t> conjunctionOfEvent;   // for each event, its index in `conjunctions`
  std::vector<ConjunctionElements> conjunctions; // in time order
  int unsolved = 0;                              // site cases the core could not solve
};

/// Progress of a search: the fraction done, 0..1, and what is being done.
using SearchProgress = std::function<void(std::size_t done, std::size_t total, const std::string& unit)>;

/// Samples of the Moon (every 6 hours) and the Sun (every day).
inline constexpr double kMoonStepDays = 0.25;
inline constexpr double kSunStepDays = 1;

/// Every occultation of the stars seen from the sites whose immersion falls
/// in the span.
///
/// The Moon and the Sun are sampled once for the whole span and shared by
/// every star and site. Each star's conjunctions whose shadow can reach the
/// highest site are found from the Moon's track (`findConjunctions`), their
/// elements made once (`elementsFromTrack`), and each site then costs only
/// the core's local circumstances: closest approach first, then the
/// contacts. Whether a site sees an occultation is the core's answer
/// (|m| <= 1 at the closest approach), never a sampled separation.
SearchResult searchOccultations(const ephemeris::Ephemeris& eph, const SearchRequest& request,
                                const SearchProgress& progress = {});

}  // namespace ocultacoes::eventos
