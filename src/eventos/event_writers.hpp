#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "companion/time_zone.hpp"
#include "eventos/event_filter.hpp"
#include "eventos/occultation_event.hpp"
#include "eventos/occultation_search.hpp"

namespace ocultacoes::eventos {

/// What every writer says about the run besides the events.
struct ReportContext {
  std::string version;                    // of the command, for the calendar's PRODID
  double fromJdUt;                        // span searched, Julian days (UT), end excluded
  double toJdUt;                          //
  std::vector<companion::GeoSite> sites;  // in input order
  std::string sitesSource;                // the sites file, or empty for --local
  std::string starsDescription;           // e.g. "98 estrelas do catalogo ate magnitude 4.5"
  companion::SiteZones zones;             // local times: each site's own zone, else --fuso
  EventFilter filter;                     //
  FilterSummary summary;                  //
  int unsolved;                           // site cases without a solution
  double stampJdUt;                       // when the file is made (calendar DTSTAMP)
  std::string deltaTRange;  // the elements' TT - UT over the span, "69.2 s", for the table
  std::optional<int> alarmMinutes =
      {};                   // --alarme: a calendar alarm this long before the immersion
  bool withBodies = false;  // planets or asteroids searched: the CSV has their columns
  double apertureMm = kDefaultApertureMm;  // --abertura: the telescope of the visibility estimate
};

/// A writer that takes the events one at a time as the search finds them,
/// in their final order, and holds as few of them as it can.
class EventWriter {
 public:
  virtual ~EventWriter() = default;
  /// Before the first event: `context` holds all but the summary, and stays
  /// in place until end() (the events point into its sites).
  virtual void begin(const ReportContext& context) = 0;
  virtual void event(OccultationEvent&& event) = 0;
  /// After the last event, the context's summary and unsolved count filled.
  virtual void end() = 0;
};

/// The streaming forms of writeTable (its ΔT line from the context's
/// deltaTRange), writeCsv, writeJson and writeIcs: the same bytes.
std::unique_ptr<EventWriter> tableWriter(std::ostream& out, int tasks);
std::unique_ptr<EventWriter> csvWriter(std::ostream& out);
std::unique_ptr<EventWriter> jsonWriter(std::ostream& out);
std::unique_ptr<EventWriter> icsWriter(std::ostream& out);

/// "69.2 s", or "69.1 a 69.3 s" when the values differ, of the least and
/// greatest TT - UT, seconds.
std::string deltaTRangeText(double lo, double hi);

/// The readable Portuguese table, at most 100 columns: a heading (span,
/// stars, site, filters, local time, the elements' TT - UT), one line per
/// contact (date and UT, D or R, star, magnitude, % sunlit with + waxing or
/// - waning, elongation, Sun's altitude, Moon's altitude and azimuth, cusp
/// angle with its cusp, PA, AA, A, B), the star's identifiers and notes on a
/// line below when there are any, and the summary of what the filters left
/// out. The events' lines are made on `tasks` threads, the same bytes for
/// any number.
void writeTable(std::ostream& out, const std::vector<OccultationEvent>& events,
                const ReportContext& context, int tasks = 1);

/// CSV with a header: the JSON's events flattened, a contact's fields
/// prefixed imersao_ and emersao_, the closest approach's maximo_ut and
/// maximo_m, the limit's limite_lado, limite_distancia_km, limite_azimute
/// (empty when none); true and false as sim and nao, null as empty.
void writeCsv(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& context);

/// JSON: an object with "de", "ate", "eventos" and "resumo". An event holds
/// local (several sites only), estrela, designacao, hip, sao, hd, hr,
/// componente, duplo, variavel, magnitude, ar_j2000, dec_j2000, the
/// contacts "imersao" and "emersao" (ut, hora_local with --fuso, ap, av, ac,
/// ac_corno, aa, libracao_l, libracao_b, alt_lua, az_lua, alt_estrela,
/// alt_estrela_verdadeira, alt_sol, limbo, coef_a, coef_b, vel_normal,
/// ang_contato), elongacao, fracao_iluminada, fase, m, maximo {ut, m},
/// duracao_s, limite {lado, distancia_km, azimute} or null, rasante and
/// delta_t_s.
void writeJson(std::ostream& out, const std::vector<OccultationEvent>& events,
               const ReportContext& context);

/// iCalendar (RFC 5545): one VEVENT per occultation from immersion to
/// emersion, its description the local time and main figures of each
/// contact, a VALARM with `alarmMinutes`; CR LF line ends, lines folded at
/// 75 octets.
void writeIcs(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& context);

/// The summary line: how many events are shown and how many each filter
/// left out.
std::string summaryLine(const ReportContext& context);

/// The filters in words: "estrela a 0° ou mais, Sol a -6° ou menos, folga de +0,0 mag ou mais
/// (mag. limite - V, telescópio de 200 mm), num dos contatos"; with no visibility rule, the
/// telescope the margins are for.
std::string filterText(const ReportContext& context);

/// A decimal with a comma, as Portuguese prose writes it ("3,2").
std::string commaText(double value, int decimals);

/// A margin in magnitudes with its sign and a comma ("+1,3", "-0,4"; never "-0,0").
std::string marginText(double margin);

/// A contact's visibility in words: "visibilidade 7, mag. limite 10,2, folga +3,1, a 85″ do
/// terminador" (or "no limbo iluminado").
std::string visibilityText(const ContactView& contact);

/// The star's identifiers and remarks for the line under its contacts:
/// its full name (when a column cut it) and designation, the catalogue
/// numbers, component, double, variable, and the nearest limit line.
std::vector<std::string> eventNotes(const OccultationEvent& e, bool nameCut);

/// The name of the event's site, empty for an unnamed one.
const std::string& siteName(const OccultationEvent& e);

/// The order of the event's site in the run's list of sites, -1 when none.
int siteIndex(const ReportContext& c, const OccultationEvent& e);

/// "2027-03-01T21:14:05.3Z" of a Julian day (UT).
std::string isoUt(double julianDayUt);

}  // namespace ocultacoes::eventos
