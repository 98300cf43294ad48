#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "eventos/event_writers.hpp"
#include "eventos/moon_drawing.hpp"
#include "eventos/occultation_event.hpp"

namespace ocultacoes::eventos {

/// One line of the season's table: a contact as the page prints it. The
/// coefficients print as a dash for a graze, where the search gives none.
struct ContactRow {
  char kind;                               // 'D' immersion, 'R' emersion
  std::string date;                        // "2027-03-01": local when a time zone is known, else UT
  std::optional<std::string> localTime;    // "21:14:05"; none without a time zone
  std::string ut;                          // "00:14:05.3"
  std::string utSeconds;                   // "00:14:05": to the second, rounded as the local time
  std::string isoUt;                       // "2027-03-02T00:14:05.3Z", as the JSON writes it
  double positionAngle;                    // PA, degrees from north through east
  Limb limb;                               //
  double apparentStarAltitude;             // apparent (refracted), degrees
  double trueSunAltitude;                  // true altitude of the Sun's centre, degrees
  double moonAltitude;                     // apparent, degrees
  double moonAzimuth;                      // degrees from north through east
  double cuspAngle;                        // CA, degrees: + on the dark half, - on the bright
  std::string cuspPole;                    // "N" or "S": the cusp nearer celestial north or south
  std::optional<double> coefA;             // minutes of time per degree of longitude (east)
  std::optional<double> coefB;             // minutes of time per degree of latitude (north)
  std::optional<bool> observable = {};     // the telescope shows it, by the visibility estimate
  sky::ContactVisibility visibility = {};  // the telescope's limit there, the margin and the code
};

/// One event of the page: its two table lines and its drawing.
struct EventView {
  std::string site;                // site name; empty for one unnamed site
  std::string star;                // the star's name ("Regulus", "delta Cnc")
  std::string identifiers;         // its other designations ("alpha Leo"), may be empty
  double magnitude;                // visual
  double illuminatedFraction;      // 0..1 at the closest approach
  Phase phase;                     //
  double elongation;               // geocentric Sun-Moon angle, degrees
  double m;                        // closest approach, shadow radii
  double durationSeconds;          //
  std::string night;               // "2027-03-01 para 2027-03-02": the night it falls in
  std::vector<std::string> notes;  // short Portuguese notes (graze, double star...)
  ContactRow immersion;            //
  ContactRow emersion;             //
  MoonView drawing;                //
};

/// How the page is laid out beyond its events.
struct PageStyle {
  FieldView field = FieldView::Sky;  // --campo: the drawings as the eyepiece shows the Moon
  bool night = false;                // --noturno: dark red on black on the screen (print unchanged)
  std::string outputPath = {};       // the page's file; empty: standard output (never split)
  bool byMonth = false;              // --por-mes: a page per month beside an index
  bool overwrite = false;            // the month pages may replace files
};

/// A page larger than this is split by month (kept as one on standard
/// output, with a warning): bytes. A six-month season of two sites at V 10
/// prints whole in headless Chromium at this size.
inline constexpr std::size_t kPageLimitBytes = 4 * 1024 * 1024;

/// The file of one month's page beside `outputPath`: "temporada.html" and
/// "2027-03" give "temporada-2027-03.html".
std::string monthPagePath(const std::string& outputPath, const std::string& month);

/// Everything the page prints, as text and figures ready to lay out.
struct PageView {
  std::vector<std::string> sites;  // "São Paulo: latitude -23.55000°, longitude ...", one a site
  std::string period;              // span searched, UT
  std::string timeZone;            // the time zone of the local times, or that there is none
  std::string stars;               // catalogue and magnitude limit
  std::string filters;             //
  std::string deltaT;   // TT - UT of the elements over the span ("69.2 s"); empty: unknown
  std::string made;     // when the page was made, UT
  std::string summary;  // what the filters left out
  bool severalSites;    // a site column in the table
  std::vector<EventView> events;  // in time order
  PageStyle style = {};           //
};

/// The page's records of a run: the one place where the search's event
/// records become what the page prints.
PageView pageView(const std::vector<OccultationEvent>& events, const ReportContext& context,
                  const PageStyle& style = {});

/// Drawings on each printed sheet after the table.
inline constexpr int kDrawingsPerSheet = 6;

/// One self-contained HTML5 page in UTF-8: a header, the season's table
/// (one row per contact, grouped by night) and a drawing of the Moon per
/// event, sheets of `kDrawingsPerSheet` each, styled for A4 portrait. Nothing
/// is fetched from outside the file.
void writeHtmlPage(std::ostream& out, const PageView& page);

/// writeHtmlPage of pageView.
void writeHtml(std::ostream& out, const std::vector<OccultationEvent>& events,
               const ReportContext& context, const PageStyle& style = {});

/// writeHtml as a writer: the page groups its events by night and draws
/// them after the table, so it holds them all until end(). With
/// `style.byMonth`, or when the page would pass kPageLimitBytes and has a
/// file, each month (by the night's evening) goes to its own page
/// (monthPagePath) and `out` gets an index of them; a month whose page
/// would pass the limit goes in parts of whole nights, about equal, that
/// keep under it ("2027-03-1", "2027-03-2", ...).
std::unique_ptr<EventWriter> htmlWriter(std::ostream& out, const PageStyle& style = {});

}  // namespace ocultacoes::eventos
