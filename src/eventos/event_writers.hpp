#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "companion/time_zone.hpp"
#include "eventos/event_filter.hpp"
#include "eventos/occultation_event.hpp"

namespace ocultacoes::eventos {

/// What every writer says about the run besides the events.
struct ReportContext {
  std::string version;                   // of the command, for the calendar's PRODID
  double fromJdUt;                       // span searched, Julian days (UT), end excluded
  double toJdUt;                         //
  std::vector<companion::GeoSite> sites; // in input order
  std::string sitesSource;               // the sites file, or empty for --local
  std::string starsDescription;          // e.g. "98 estrelas do catalogo ate magnitude 4.5"
  companion::SiteZones zones;             // local times: each site's own zone, else --fuso
  EventFilter filter;                    //
  FilterSummary summary;                 //
  int unsolved;                          // site cases without a solution
  double stampJdUt;                      // when the file is made (calendar DTSTAMP)
};

/// The readable Portuguese table: a heading, one line per event, and the
/// summary of what the filters left out.
void writeTable(std::ostream& out, const std::vector<OccultationEvent>& events,
                const ReportContext& context);

/// CSV with a header: local (several sites only), estrela, designacao, magnitude, then
/// imersao_ut, imersao_hora_local (with --fuso), imersao_ap,
/// imersao_alt_estrela, imersao_alt_sol, imersao_limbo, the same for
/// emersao_, then fracao_iluminada, fase, m, rasante (sim/nao), duracao_s.
void writeCsv(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& context);

/// JSON: an object with "de", "ate", "eventos" (the same fields as the CSV,
/// the contacts as objects "imersao" and "emersao" holding ut, hora_local,
/// ap, alt_estrela, alt_sol, limbo) and "resumo".
void writeJson(std::ostream& out, const std::vector<OccultationEvent>& events,
               const ReportContext& context);

/// iCalendar (RFC 5545): one VEVENT per occultation from immersion to
/// emersion, CR LF line ends, lines folded at 75 octets.
void writeIcs(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& context);

/// The summary line: how many events are shown and how many each filter
/// left out.
std::string summaryLine(const ReportContext& context);

/// "2027-03-01T21:14:05.3Z" of a Julian day (UT).
std::string isoUt(double julianDayUt);

}  // namespace ocultacoes::eventos
