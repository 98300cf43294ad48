#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "companion/time_zone.hpp"
#include "ephemeris/solar_system.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/event_filter.hpp"
#include "eventos/event_writers.hpp"
#include "eventos/occultation_search.hpp"

namespace ocultacoes::eventos {

/// What the command was asked, already read and checked.
struct RunOptions {
  std::vector<companion::GeoSite> sites;
  std::string sitesSource;               // the sites file, empty for --local
  double fromJdUt = 0;                   // span, Julian days (UT), end excluded
  double toJdUt = 0;                     //
  std::optional<double> magnitudeLimit;  // --mag-max; see effectiveMagnitudeLimit
  std::optional<std::vector<ephemeris::StarRecord>> userCatalogue;  // --catalogo
  std::string catalogueSource;                                      //
  EventFilter filter{0, std::nullopt};                              // --alt-min, --sol-max
  std::optional<companion::TimeZone> timeZone;       // --fuso (a site's own zone wins)
  std::string ephemerisFolder;                       // --efemerides
  std::optional<double> deltaTSeconds;               // --delta-t; else the default table
  int tasks = 1;                                     // --tarefas
  double stampJdUt = 0;                              // when the run is made
  std::optional<int> alarmMinutes;                   // --alarme
  std::vector<const ephemeris::BodyRecord*> bodies;  // --planetas, --corpos
  bool bodiesOnly = false;                           // --so-planetas: no stars
  double apertureMm = kDefaultApertureMm;  // --abertura: the visibility estimate's telescope
};

/// What the run found besides the events, which went to the writer.
struct RunOutcome {
  SearchSummary search;                      // what the search did
  std::vector<ephemeris::StarRecord> stars;  // the candidates searched
  /// The conjunctions of the shown events, each once, in the order found.
  std::vector<std::shared_ptr<const ConjunctionElements>> conjunctions;
  ReportContext context;  //
};

/// The default --mag-max of the built-in catalogue (the naked-eye and
/// binocular stars; 10.5 takes it whole).
inline constexpr double kBuiltInMagnitudeLimit = 4.5;

/// The magnitude limit a run applies: the one given, else
/// kBuiltInMagnitudeLimit for the built-in catalogue and none (infinity) for
/// a user catalogue.
double effectiveMagnitudeLimit(const RunOptions& options);

/// How many stars of `catalogue` within reach of the Moon are fainter than
/// `magnitudeLimit` (left out by the limit alone).
std::size_t countFainter(const std::vector<ephemeris::StarRecord>& catalogue,
                         double magnitudeLimit);

/// The candidate stars of a catalogue: within `ephemeris::kReachableLatitudeDeg` of the
/// ecliptic, no fainter than `magnitudeLimit`, no cluster (a Messier
/// designation), and one entry for each place (a catalogue may list a star
/// under several names: the first is kept).
std::vector<ephemeris::StarRecord> candidateStars(
    const std::vector<ephemeris::StarRecord>& catalogue, double magnitudeLimit);

/// The elements' TT - UT over the span as the table's heading gives it
/// ("69.2 s", "57.0 a 57.5 s"): the least and greatest of the value each
/// conjunction's elements take (the default table's, or --delta-t), sampled
/// daily from the start to the end of the span.
std::string spanDeltaTText(const ephemeris::Ephemeris& eph, double fromJdUt, double toJdUt);

/// Searches and filters each event as it is found, handing the shown ones
/// to `writer` (begin before the first, end after the last, with the report
/// context filled) and holding none of them. Throws companion::Failure for
/// a span outside the ephemeris files or a missing ephemeris; the writer's
/// output is then incomplete and must not be kept.
RunOutcome runSearch(const RunOptions& options, const SearchProgress& progress,
                     EventWriter& writer);

/// Makes the folder of --elementos if needed and checks that files can be
/// made in it: done before the search, so that a bad folder costs nothing.
void checkElementFolder(const std::string& folder);

/// Writes into `folder` the elements file of every conjunction with a shown
/// event, all or nothing: every name settled (two stars of one file name on
/// one day get -2, -3, ...) before the first is written, and a failure on
/// the way removes those already written.
void writeElementFiles(const RunOutcome& outcome, const std::string& folder, bool overwrite);

}  // namespace ocultacoes::eventos
