#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "companion/coordinates.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/occultation_event.hpp"
#include "eventos/track_elements.hpp"
#include "sky/limb_grid.hpp"
#include "sky/visibility.hpp"

namespace ocultacoes::eventos {

/// The aperture the visibility estimate takes unless told, millimetres.
inline constexpr double kDefaultApertureMm = 200;
struct SearchTracks;

/// What to search: stars, sites and a span of time. The lists stay the
/// caller's: the events point into `sites`.
struct SearchRequest {
  std::span<const ephemeris::StarRecord> stars;
  std::span<const companion::GeoSite> sites;
  double fromJdUt;  // first instant, Julian day (UT)
  double toJdUt;    // end of the span (excluded), Julian day (UT)
  int tasks = 1;    // threads that share the work; the events are the same for any number
  const sky::LimbGrid* limbGrid = nullptr;  // the real limb's heights: each predicted contact
                                            // gets its correction; none: the smooth Moon only
  const SearchTracks* tracks = nullptr;     // the Moon and the Sun sampled by the caller
                                            // (sampleTracks), else sampled by the search
  sky::Telescope telescope = sky::telescopeOf(kDefaultApertureMm);  // of each contact's estimate
  std::span<const ephemeris::StarRecord> components = {};  // other components of the stars' systems
                                                           // (their Hipparcos number, another
                                                           // letter) that `stars` leaves out: only
                                                           // companions, never events of their own
};

/// The elements made for one conjunction.
struct ConjunctionElements {
  std::size_t star;      // index into SearchRequest::stars (none for a body)
  TrackElements fitted;  //
  std::string body;      // a planet's or asteroid's name for files ("Saturno"), empty for a star
};

/// What the search did besides the events it delivered.
struct SearchSummary {
  std::size_t conjunctions = 0;  // geocentric conjunctions within reach of the highest site
  std::size_t fitted = 0;        // of them, those a site could reach, whose elements were made
  std::size_t events = 0;        // occultations delivered
  int unsolved = 0;              // site cases the core could not solve
};

/// Receives each occultation found, in the final order: by immersion, then
/// by the site's place in SearchRequest::sites.
using EventSink = std::function<void(OccultationEvent&& event)>;

/// Whether an event gets its prediction.
using EventPredicate = std::function<bool(const OccultationEvent& event)>;

/// Progress of a search: the fraction done, 0..1, and what is being done.
using SearchProgress =
    std::function<void(std::size_t done, std::size_t total, const std::string& unit)>;

/// Samples of the Moon (every 6 hours) and the Sun (every day).
inline constexpr double kMoonStepDays = 0.25;
inline constexpr double kSunStepDays = 1;

/// The Moon (geocentric, light time, unaberrated) and the Sun (apparent),
/// km, TT, sampled over a span as the search samples them, to be shared
/// with another search of the same span.
struct SearchTracks {
  SampledTrack moon;
  SampledTrack sun;
};
SearchTracks sampleTracks(const ephemeris::Ephemeris& eph, double fromJdUt, double toJdUt);

/// Every occultation of the stars seen from the sites whose immersion falls
/// in the span, handed to `sink` as soon as no later find can come before
/// it: the search holds only the events of the last hours, never the span's.
///
/// The Moon and the Sun are sampled once for the whole span and shared by
/// every star and site. The stars' conjunctions whose shadow can reach the
/// highest site are found from the Moon's track (`ConjunctionScreen`). Each
/// site is then tested against the conjunction's track: the axis on the
/// fundamental plane (a parabola through three points of the track) and the
/// site turning with the Earth, sampled every 12 minutes, and every 2.4
/// minutes where it comes near, with the largest speed of the one relative
/// to the other bounding what lies between the samples and the core's
/// altitude scale (which moves a site below the horizon outward) counted. A
/// site that no sample lets come within the shadow's radius and a margin of
/// the axis cannot see the occultation; only a conjunction that
/// some site may see gets its elements (`elementsFromTrack`), and only those
/// sites cost the core's local circumstances: closest approach first, then
/// the contacts. Whether a site sees an occultation is the core's answer
/// (|m| <= 1 at the closest approach), never a sampled separation.
///
/// With `tasks` > 1 the tests of the sites, the elements and the local
/// circumstances of a batch of conjunctions run on that many threads; every
/// ephemeris call stays on the calling thread, and the events come out in
/// the same order with the same bits.
///
/// A system that the catalogue lists as several components under one
/// Hipparcos number (HIP 84888 A and B) gives one event at a site: that of
/// its first component by letter occulted there, the others its companions,
/// each solved from its own place (`EventPrediction::companions`). Where
/// only B is occulted (A passes beside the Moon) the event is B's, with A
/// as a companion not occulted. A pair's companion within
/// kCompanionMaxArcsec that the catalogue does not list is solved at the
/// primary's place offset by the pair's measure.
///
/// Each event that `predict` (when given) accepts gets its prediction
/// (`predictEvent`) on the thread that found it, with the Moon and the Sun
/// of the search's tracks, the sidereal time of the elements and the
/// obliquity and nutation of the hour of T0.
SearchSummary searchOccultations(const ephemeris::Ephemeris& eph, const SearchRequest& request,
                                 const EventSink& sink, const SearchProgress& progress = {},
                                 const EventPredicate& predict = {});

}  // namespace ocultacoes::eventos
