#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "eventos/catalogue_star.hpp"
#include "eventos/element_fit.hpp"
#include "eventos/occultation_event.hpp"
#include "eventos/sky_source.hpp"

namespace ocultacoes::eventos {

/// What to search: stars, sites and a span of time.
struct SearchRequest {
  std::vector<CatalogueStar> stars;
  std::vector<companion::GeoSite> sites;
  double fromJdUt;  // first instant, Julian day (UT)
  double toJdUt;    // end of the span (excluded), Julian day (UT)
};

/// The elements made for one conjunction.
struct ConjunctionElements {
  std::size_t star;        // index into SearchRequest::stars
  FittedElements fitted;   //
};

/// Everything the search found.
struct SearchResult {
  std::vector<OccultationEvent> events;          // every site, sorted by immersion, then site
  std::vector<ConjunctionElements> conjunctions; // in time order
  std::vector<std::size_t> conjunctionOfEvent;   // for each event, its index in `conjunctions`
  int unsolved = 0;                              // site cases the core could not solve
};

/// Progress of a search: what is being done and how far, 0..1.
using SearchProgress = std::function<void(double fraction, const std::string& detail)>;

/// Every occultation of the stars seen from the sites whose immersion falls
/// in the span.
///
/// The Moon is sampled once for the whole span (every 3 hours) and the Sun
/// once (every 12 hours); both are shared by every star and site. Each
/// star's conjunctions whose shadow can reach the highest site are found
/// from the Moon's track (see `findConjunctions`), their elements made
/// once (`fitElements`), and each site then costs only the core's local
/// circumstances: closest approach first, then the contacts. Whether a site
/// sees an occultation is the core's answer (|m| <= 1 at the closest
/// approach), never a sampled separation.
SearchResult searchOccultations(const SkySource& sky, const SearchRequest& request,
                                const SearchProgress& progress = {});

}  // namespace ocultacoes::eventos
