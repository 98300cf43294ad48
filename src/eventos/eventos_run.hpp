#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/event_filter.hpp"
#include "eventos/event_writers.hpp"
#include "eventos/occultation_search.hpp"

namespace ocultacoes::eventos {

/// What the command was asked, already read and checked.
struct RunOptions {
  std::vector<companion::GeoSite> sites;
  std::string sitesSource;                          // the sites file, empty for --local
  double fromJdUt = 0;                              // span, Julian days (UT), end excluded
  double toJdUt = 0;                                //
  double magnitudeLimit = 4.5;                      // --mag-max
  std::optional<std::vector<ephemeris::StarRecord>> userCatalogue;  // --catalogo
  std::string catalogueSource;                      //
  EventFilter filter{0, std::nullopt};              // --alt-min, --sol-max
  std::optional<int> utcOffsetMinutes;              // --fuso
  std::string ephemerisFolder;                      // --efemerides
  int tasks = 1;                                    // --tarefas
  double stampJdUt = 0;                             // when the run is made
};

/// What the run found, ready for the writers. The events point into
/// `context.sites`; the outcome may be moved, not copied.
struct RunOutcome {
  SearchSummary search;                       // what the search did
  std::vector<ephemeris::StarRecord> stars;   // the candidates searched
  std::vector<OccultationEvent> shown;        // after the filters, in the search's order
  ReportContext context;                      //
};

/// The candidate stars of a catalogue: within `ephemeris::kReachableLatitudeDeg` of the
/// ecliptic, no fainter than `magnitudeLimit`, no cluster (a Messier
/// designation), and one entry for each place (a catalogue may list a star
/// under several names: the first is kept).
std::vector<ephemeris::StarRecord> candidateStars(const std::vector<ephemeris::StarRecord>& catalogue,
                                          double magnitudeLimit);

/// Searches, filters each event as it is found (only the shown ones are
/// kept) and fills the report context. Throws companion::Failure
/// for a span outside the ephemeris files or a missing ephemeris.
RunOutcome runSearch(const RunOptions& options,
                     const std::function<void(double, const std::string&)>& progress);

/// Writes into `folder` the elements file of every conjunction with a shown
/// event, each through a temporary file and a rename.
void writeElementFiles(const RunOutcome& outcome, const std::string& folder, bool overwrite);

}  // namespace ocultacoes::eventos
