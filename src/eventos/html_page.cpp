/*
 * Turns lunar occultation events into one printable HTML page, or into an index and one page for
 * each month. pageView first copies events and context into a PageView of plain values, choosing
 * clock, names and night for each event; nothing is escaped there. writeHtmlPage then prints that
 * view: heading, season table, and sheets of Moon drawings, escaping free text as it goes.
 * HtmlWriter feeds this path from a running search, keeping the events until end(), where the size
 * of the rendered page decides whether it must be split. Table, style sheet and month index are
 * tied together by literal class names and tags, so these have to change together.
 */
#include "eventos/html_page.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "companion/iso_time.hpp"
#include "companion/markup.hpp"
#include "companion/output_file.hpp"

namespace ocultacoes::eventos {

namespace {

std::string escape(const std::string& text) {
  return companion::xmlEscape(text);
}

const char* const kDash = "—";

// An absent value becomes the dash, so a cell is never left blank. The format arrives as a
// variable, hence fmt::runtime: a wrong pattern shows up only when the page is made, not when the
// code is compiled.
std::string figure(const std::optional<double>& value, const char* format) {
  return value ? fmt::format(fmt::runtime(format), *value) : std::string(kDash);
}

/// Whole degrees, never "-0".
std::string wholeDegrees(double value) {
  // Rounding comes first because -0.4 becomes -0.0, and adding 0.0 turns that into +0.0, which
  // prints as "0". It also settles halves away from zero: 2.5 gives "3", where the format alone
  // would give "2".
  return fmt::format("{:.0f}", std::round(value) + 0.0);
}

const char* limbName(Limb limb) {
  return limb == Limb::Dark ? "escuro" : "brilhante";
}
const char* phaseName(Phase phase) {
  return phase == Phase::Waxing ? "crescente" : "minguante";
}

// The form is chosen from the rounded seconds, so 59.4 prints as "59.4 s" but 59.6, which rounds
// to 60, prints as "1 min 00 s" and never as "59.6 s". For 3725 s the result is "1 h 02 min 05 s".
std::string durationText(double seconds) {
  auto whole = static_cast<long>(std::lround(seconds));
  if (whole < 60) {
    return fmt::format("{:.1f} s", seconds);
  }
  if (whole < 3600) {
    return fmt::format("{} min {:02} s", whole / 60, whole % 60);
  }
  return fmt::format("{} h {:02} min {:02} s", whole / 3600, whole / 60 % 60, whole % 60);
}

/// The night an instant falls in, "2027-03-01 para 2027-03-02": the date of
/// the evening, in the local clock when known, else in the site's mean solar
/// time (its longitude), so that a contact after midnight stays with the
/// evening before.
std::string nightOf(double julianDayUt, double clockOffsetHours) {
  // Taking half a day off makes the date change at noon instead of midnight. A contact at 01:00 on
  // 2 March by the local clock becomes 13:00 on 1 March, and one at 20:00 on 1 March becomes 08:00
  // of the same day, so both give the night of 1 March.
  double evening = julianDayUt + clockOffsetHours / 24 - 0.5;
  companion::CalendarDate first = companion::calendarDate(evening);
  // The second date comes from the calendar conversion too, so the ends of months and years need
  // no care here.
  companion::CalendarDate next = companion::calendarDate(evening + 1);
  return companion::formatIsoDate(first) + " para " + companion::formatIsoDate(next);
}

// Joins the two sources of a contact: `v` gives the instant, limb, star and Sun altitudes and
// visibility, `p` the Moon's position, the cusp and the A and B coefficients. The times are cut
// from ISO text by fixed positions, the date in the first ten characters and the clock from the
// twelfth, so a change in that layout breaks the cuts.
ContactRow contactRow(char kind, const ContactView& v, const ContactPrediction& p,
                      const std::optional<companion::TimeZone>& zone) {
  ContactRow row{};
  row.kind = kind;
  row.isoUt = isoUt(v.julianDayUt);
  row.date = row.isoUt.substr(0, 10);
  row.ut = row.isoUt.substr(11, 10);
  // Kept beside `ut` because the two go to different places: `ut` fills the table's TU column,
  // this one the label on the drawing and the sentence below it.
  row.utSeconds = companion::formatIsoLocal(v.julianDayUt, 0, 0).substr(11, 8);
  // Date and clock are taken from the same local text so that they agree: with a zone three hours
  // behind UT, a contact at 01:30 UT on 2 March is dated 1 March, 22:30. Without a zone the date
  // stays the UT one and `localTime` stays empty, which later code reads as "show UT".
  if (zone) {
    std::string local = zone->localTime(v.julianDayUt, 0);
    row.date = local.substr(0, 10);
    row.localTime = local.substr(11, 8);
  }
  row.positionAngle = v.positionAngle;
  row.limb = v.limb;
  row.apparentStarAltitude = v.starAltitude;
  row.trueSunAltitude = v.sunAltitude;
  row.moonAltitude = p.moonAltitude;
  row.moonAzimuth = p.moonAzimuth;
  row.cuspAngle = p.cuspAngle;
  row.cuspPole = std::string(1, p.cusp);
  row.coefA = p.coefficientA;
  row.coefB = p.coefficientB;
  row.visibility = v.visibility;
  // Code 0 or below counts as not observable, the same border that visibilityWords draws for "não
  // se vê".
  row.observable = v.visibility.code > 0;
  return row;
}

// The label carries " TU" only when there is no local time, so a bare time on the drawing is a
// local one.
DrawnContact drawnContact(const ContactRow& row) {
  return {row.positionAngle, row.limb, row.localTime ? *row.localTime : row.utSeconds + " TU",
          row.observable};
}

}  // namespace

// Keeps the order of `events` and drops none. The order matters later: the table opens a night
// heading whenever the night differs from that of the event before, and the month pages are cut
// from consecutive runs.
PageView pageView(const std::vector<OccultationEvent>& events, const ReportContext& c,
                  const PageStyle& style) {
  PageView page{};
  page.style = style;
  // A site without a name is shown by its coordinates alone, without a leading colon.
  for (const companion::GeoSite& s : c.sites) {
    std::string where =
        fmt::format("latitude {:.5f}°, longitude {:.5f}° (positiva a leste), {:.0f} m", s.latitude,
                    s.longitudeEast, s.heightMetres);
    page.sites.push_back(s.name.empty() ? where : s.name + ": " + where);
  }
  page.period = isoUt(c.fromJdUt) + " a " + isoUt(c.toJdUt) + " (TU, fim excluído)";
  page.timeZone = c.zones.any()
                      ? "hora local: " + c.zones.label()
                      : "sem fuso (--fuso): horas em TU; as noites contam pela hora solar média";
  page.stars = c.starsDescription;
  page.filters = filterText(c);
  page.deltaT = c.deltaTRange;
  std::string made = isoUt(c.stampJdUt);
  page.made = made.substr(0, 10) + " " + made.substr(11, 5) + " TU";
  page.summary = summaryLine(c);
  // Switches on the site column of the table and the site name on each drawing; with a single site
  // the heading already says it.
  page.severalSites = c.sites.size() > 1;

  for (const OccultationEvent& e : events) {
    EventView v{};
    v.site = siteName(e);
    // The Greek letters themselves where the page shows names.
    v.star = e.greekStar.empty() ? e.star : e.greekStar;
    // Tests `greekStar`, as the line above does, and not `greekDesignation`, so that name and
    // identifiers come from the same spelling of the star.
    v.identifiers = e.greekStar.empty() ? e.designation : e.greekDesignation;
    v.elongation = e.prediction.elongationDeg;
    v.magnitude = e.magnitude;
    v.illuminatedFraction = e.illuminatedFraction;
    v.phase = e.phase;
    v.m = e.m;
    v.durationSeconds = e.durationSeconds;
    const std::optional<companion::TimeZone>& zone = c.zones.zone(siteIndex(c, e));
    v.immersion = contactRow('D', e.immersion, e.prediction.immersion, zone);
    v.emersion = contactRow('R', e.emersion, e.prediction.emersion, zone);
    // Hours to add to UT for deciding the night: the zone's offset at the immersion, so that a
    // change of clock within the season is followed, else the longitude at 15° an hour. A site at
    // 45° west gives -3. With neither zone nor site it stays 0 and nights change at noon UT.
    double clockHours = 0;
    if (zone) {
      clockHours = zone->offsetSecondsAt(e.immersion.julianDayUt) / 3600.0;
    } else if (e.site != nullptr) {
      clockHours = e.site->longitudeEast / 15;
    }
    // The immersion alone decides the night, so both contacts of an event stay under one heading
    // even if the emersion falls on another date.
    v.night = nightOf(e.immersion.julianDayUt, clockHours);

    // There is one drawing for both contacts, so the bright limb angle and the Moon's place in the
    // sky are those of the immersion.
    MoonView& d = v.drawing;
    d.illuminatedFraction = e.illuminatedFraction;
    d.phase = e.phase;
    d.brightLimbAngle = e.prediction.immersion.brightLimbAngle;
    d.immersion = drawnContact(v.immersion);
    d.emersion = drawnContact(v.emersion);
    d.moonAltitude = v.immersion.moonAltitude;
    d.moonAzimuth = v.immersion.moonAzimuth;
    d.field = style.field;
    // The graze note needs both a known limit and an event marked as grazing; a limit without the
    // mark leaves the drawing without the note.
    if (const std::optional<LimitNotice>& limit = e.prediction.limit;
        limit && e.prediction.grazing) {
      d.graze =
          GrazeNote{limit->side == LimitSide::Northern, e.m, limit->distanceKm, limit->azimuthDeg};
    }
    if (e.disc) {
      // Half the diameter over the Moon's semidiameter gives the disc's radius in lunar radii: a
      // planet 40″ across against a Moon of 960″ gives 20 / 960, about 0.021.
      d.discRadius = e.disc->diameterArcsec / 2 / e.disc->moonSemidiameterArcsec;
    }
    v.notes = eventNotes(e, false);
    page.events.push_back(std::move(v));
  }
  return page;
}

namespace {

// The selectors match class names written out by hand in the functions below; renaming one there
// silently loses its style. The cards are sized for A4: three rows of 83 mm with two gaps of 3 mm
// take 255 mm of the 273 mm between the margins, leaving room for the sheet's heading. Content
// taller than a card is cut off by `overflow: hidden`. The `table-header-group` rule lets the
// column heads repeat on each printed page.
const char* const kStyle = R"css(
@page { size: A4 portrait; margin: 12mm; }
* { box-sizing: border-box; }
html { background: #fff; color: #000; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 9pt;
       margin: 0 auto; max-width: 186mm; line-height: 1.3; }
h1 { font-size: 14pt; margin: 0 0 2mm; }
h2 { font-size: 11pt; margin: 4mm 0 2mm; }
dl.cabecalho { display: grid; grid-template-columns: max-content 1fr; gap: 0.5mm 3mm; margin: 0 0 3mm; }
dl.cabecalho dt { font-weight: bold; }
dl.cabecalho dd { margin: 0; }
p.resumo, p.legenda { font-size: 8pt; margin: 1mm 0; }
table.temporada { border-collapse: collapse; width: 100%; font-size: 6.5pt; }
table.temporada th, table.temporada td { padding: 0.4mm 0.6mm; text-align: right; white-space: nowrap;
                                         border-bottom: 0.3pt solid #888; vertical-align: top; }
table.temporada thead th { border-bottom: 1pt solid #000; text-align: center; vertical-align: bottom; }
table.temporada td.texto { text-align: left; white-space: normal; }
table.temporada td.ap { font-weight: bold; }
table.temporada td.estrela { min-width: 20mm; }
table.temporada td.local { text-align: left; white-space: normal; max-width: 24mm; }
table.temporada tr.noite th { text-align: left; font-weight: bold; border-top: 1pt solid #000;
                              border-bottom: 0.6pt solid #000; padding-top: 1.2mm; }
table.temporada tr.contato.r td, table.temporada tr.nota td { border-bottom: 0.6pt solid #000; }
table.temporada tr.nota td { font-style: italic; padding-left: 6mm; }
table.temporada tr { break-inside: avoid; }
table.temporada thead { display: table-header-group; }
section.folha { break-before: page; }
section.folha h2 { margin-top: 0; }
div.grade { display: grid; grid-template-columns: 1fr 1fr; gap: 3mm; }
article.evento { border: 0.6pt solid #000; height: 83mm; padding: 1.5mm 2mm; overflow: hidden;
                 break-inside: avoid; page-break-inside: avoid; }
article.evento h3 { font-size: 8.5pt; margin: 0; }
article.evento p { font-size: 7pt; margin: 0.3mm 0; }
article.evento svg.lua { display: block; width: 100%; height: 44mm; }
article.evento svg.horizonte { display: block; width: 100%; height: 9mm; }
@media screen {
  body { padding: 6mm; }
  section.folha { margin-top: 8mm; border-top: 1px dashed #888; padding-top: 4mm; }
}
)css";

/// --noturno: dark red on black for the eye at the eyepiece, on the screen
/// only (the printed sheets keep black on white).
const char* const kNightStyle = R"css(
@media screen {
  html, body { background: #000; color: #b00000; }
  body { background: #000; }
  table.temporada th, table.temporada td { border-color: #400000; }
  table.temporada thead th, table.temporada tr.noite th { border-color: #800000; }
  article.evento { border-color: #800000; }
  svg text { fill: #b00000; }
  svg .disco { fill: #2a0000; stroke: #b00000; }
  svg .iluminada { fill: #700000; stroke: #b00000; }
  svg line, svg .rosa, svg .seta { stroke: #b00000; }
  svg .seta, svg .imersao { fill: #b00000; }
  svg .emersao { fill: #000; stroke: #b00000; }
  svg .lua-no-ceu { fill: #700000; stroke: #b00000; }
}
)css";

// The cells follow the order of `heads` in writeTableSection, with the site in front when there
// are several; a column added, moved or removed here needs the same change there.
std::string rowCells(const EventView& e, const ContactRow& c, bool severalSites) {
  std::string cells;
  // Puts `text` in as markup, which the star's bold name needs, so free text such as site and star
  // names has to be escaped before the call.
  auto cell = [&](const std::string& text, const char* cls = nullptr) {
    cells += cls ? fmt::format("<td class=\"{}\">{}</td>", cls, text) : "<td>" + text + "</td>";
  };
  if (severalSites) {
    cell(escape(e.site), "local");
  }
  cell(c.date);
  if (c.localTime) {
    cell(*c.localTime);
  }
  cell(c.ut);
  cell(std::string(1, c.kind));
  std::string star = fmt::format("<b>{}</b>", escape(e.star));
  if (!e.identifiers.empty()) {
    star += ' ';
    star += escape(e.identifiers);
  }
  cell(star, "texto estrela");
  cell(fmt::format("{:.2f}", e.magnitude));
  // The sign is the phase and not a sign of the number: 45% lit and waxing reads "45+", waning
  // "45−".
  cell(fmt::format("{:.0f}{}", 100 * e.illuminatedFraction, e.phase == Phase::Waxing ? "+" : "−"));
  cell(wholeDegrees(e.elongation));
  cell(wholeDegrees(c.trueSunAltitude));
  cell(wholeDegrees(c.moonAltitude));
  cell(wholeDegrees(c.moonAzimuth));
  cell(wholeDegrees(c.cuspAngle) + c.cuspPole);
  cell(fmt::format("{:.1f}", c.positionAngle), "ap");
  // The coefficients may be missing, and then show the dash; when present they carry their sign
  // even if positive, as in "+1.20".
  cell(figure(c.coefA, "{:+.2f}"));
  cell(figure(c.coefB, "{:+.2f}"));
  cell(limbName(c.limb), "texto");
  cell(wholeDegrees(c.apparentStarAltitude));
  cell(std::to_string(c.visibility.code), "vis");
  return cells;
}

// The opening tag written here is searched for, character by character, by writeMonthIndex, which
// cuts the page at that point. Both must be changed together. Without events the section is still
// opened and closed, so the page remains well formed.
void writeTableSection(std::ostream& out, const PageView& page) {
  out << "<section class=\"tabela\">\n<h2>A temporada</h2>\n";
  if (page.events.empty()) {
    out << "<p>Nenhuma ocultação no período com estes filtros.</p>\n</section>\n";
    return;
  }
  // Two-line heads keep the columns as narrow as their figures.
  const char* heads[] = {
      "Data",   "Hora<br>local", "TU",         "D/R",       "Estrela", "Mag", "%<br>ilum.",
      "Elong.", "Sol",           "Lua<br>alt", "Lua<br>az", "AC",      "AP",  "A",
      "B",      "Limbo",         "Alt<br>★",   "Vis."};
  // The first event decides for the whole table whether there is a local time column, while
  // rowCells looks at each row; heads and cells line up because the rows are taken to agree on
  // this.
  bool local = !page.events.empty() && page.events.front().immersion.localTime.has_value();
  // Width of the headings and notes that span the table. The 18 heads are the base: several sites
  // add one, a missing local time takes one away, so several sites without local time again give
  // 18.
  int columns = static_cast<int>(std::size(heads)) + (page.severalSites ? 1 : 0) - (local ? 0 : 1);
  out << "<table class=\"temporada\">\n<thead><tr>";
  if (page.severalSites) {
    out << "<th>Local</th>";
  }
  for (const char* h : heads) {
    // The column is recognised by its text, so rewording that head in the list above means
    // rewording it here. The std::string makes this a comparison of characters and not of
    // pointers.
    if (local || std::string(h) != "Hora<br>local") {
      out << "<th>" << h << "</th>";
    }
  }
  out << "</tr></thead>\n";
  std::string night;
  for (std::size_t i = 0; i < page.events.size(); ++i) {
    const EventView& e = page.events[i];
    // Each night has a tbody of its own. The test for the first row opens the first group whatever
    // its night is, and the closing tag after the loop ends the last one.
    if (i == 0 || e.night != night) {
      if (i > 0) {
        out << "</tbody>\n";
      }
      night = e.night;
      out << "<tbody><tr class=\"noite\"><th colspan=\"" << columns << "\">Noite de "
          << escape(night) << "</th></tr>\n";
    }
    // Immersion and emersion rows carry the same `data-evento`, counted from 1, which is also the
    // number writeDrawing puts on the event's card, so a row and its drawing can be matched.
    for (const ContactRow* c : {&e.immersion, &e.emersion}) {
      out << "<tr class=\"contato " << (c->kind == 'D' ? "d" : "r") << "\" data-evento=\"" << i + 1
          << "\" data-ut=\"" << c->isoUt << "\">" << rowCells(e, *c, page.severalSites)
          << "</tr>\n";
    }
    // The event's notes on a line of their own below its contacts.
    if (!e.notes.empty()) {
      std::string notes;
      for (const std::string& n : e.notes) {
        notes += (notes.empty() ? "" : "; ") + escape(n);
      }
      out << "<tr class=\"nota\"><td class=\"texto\" colspan=\"" << columns << "\">" << notes
          << "</td></tr>\n";
    }
  }
  out << "</tbody>\n</table>\n";
  out << "<p class=\"legenda\">D: imersão; R: emersão. Hora local e TU do contato; % ilum.: "
         "fração iluminada do disco, + crescente, − minguante; Elong.: elongação da Lua; Sol: "
         "altura do Sol; Alt ★: altura da estrela; Lua alt, Lua az: altura e azimute (do norte "
         "pelo leste) da Lua; AC: ângulo "
         "ao corno mais próximo (N ou S), + no lado escuro; AP: ângulo de posição, do norte pelo "
         "leste; A, B: minutos por grau de longitude (leste) e de latitude (norte) do local. "
         "Graus; "
         "— onde o valor não é dado.</p>\n";
  out << "</section>\n";
}

/// The visibility code in words.
const char* visibilityWords(int code) {
  if (code <= 0) {
    return "não se vê";
  }
  if (code <= 2) {
    return "no limite do telescópio";
  }
  if (code <= 4) {
    return "difícil";
  }
  if (code <= 6) {
    return "boa";
  }
  return "fácil";
}

// Returns finished markup, inserted by the caller without escaping. The `&#160;` are spaces that
// do not break, keeping each label on the line of its figure.
std::string contactSentence(const ContactRow& c) {
  std::string when = c.localTime ? *c.localTime + " (" + c.utSeconds + " TU)" : c.utSeconds + " TU";
  const sky::ContactVisibility& v = c.visibility;
  // The distance to the terminator is given only for a contact on the dark limb; on the bright one
  // the words replace the figure.
  std::string where = c.limb == Limb::Dark
                          ? fmt::format(", a {:.0f}″ do terminador", v.terminatorDistanceArcsec)
                          : std::string(", no limbo iluminado");
  return fmt::format(
      "<b>{}</b> {} · AP&#160;{:.1f}° · limbo {} · alt.&#160;{}°, Sol&#160;{}°{}<br>visibilidade "
      "{}, {}: até a mag. {} (folga {}){}",
      c.kind, when, c.positionAngle, limbName(c.limb), wholeDegrees(c.apparentStarAltitude),
      wholeDegrees(c.trueSunAltitude),
      c.observable ? (*c.observable ? " · <b>visível</b>" : " · não visível") : "", v.code,
      visibilityWords(v.code), commaText(v.limitingMagnitude, 1), marginText(v.margin), where);
}

// `number` is the event's place in this page, from 1. The date in the title is that of the
// immersion, local or UT as contactRow set it.
void writeDrawing(std::ostream& out, const EventView& e, std::size_t number, bool severalSites) {
  out << "<article class=\"evento\" data-evento=\"" << number << "\">\n";
  out << "<h3>" << number << ". " << e.immersion.date << " · " << escape(e.star);
  if (!e.identifiers.empty()) {
    out << " (" << escape(e.identifiers) << ")";
  }
  out << fmt::format(" · mag {:.2f}</h3>\n", e.magnitude);
  out << "<p>";
  if (severalSites && !e.site.empty()) {
    out << escape(e.site) << " · ";
  }
  out << fmt::format("Lua {:.0f}% {} · m = {:.3f} · duração {}", 100 * e.illuminatedFraction,
                     phaseName(e.phase), e.m, durationText(e.durationSeconds))
      << "</p>\n";
  out << moonDrawingSvg(e.drawing) << "\n";
  std::string horizon = horizonSketchSvg(e.drawing);
  // An empty sketch is left out whole, without a blank line in the card.
  if (!horizon.empty()) {
    out << horizon << "\n";
  }
  out << "<p>" << contactSentence(e.immersion) << "</p>\n";
  out << "<p>" << contactSentence(e.emersion) << "</p>\n";
  out << "</article>\n";
}

}  // namespace

// Writes a complete document with its styles inside, so the page needs no other file. The heading
// has to come before the table section, because the month index reuses everything up to that
// point.
void writeHtmlPage(std::ostream& out, const PageView& page) {
  // The night rules follow the normal ones in the same style element: where two selectors weigh
  // the same, the later one wins, so the reverse order would undo the dark colours.
  out << "<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>Ocultações lunares: "
      << escape(page.period) << "</title>\n<style>" << kStyle
      << (page.style.night ? kNightStyle : "") << "</style>\n</head>\n<body"
      << (page.style.night ? " class=\"noturno\"" : "") << ">\n";
  out << "<header>\n<h1>Ocultações lunares</h1>\n<dl class=\"cabecalho\">\n";
  out << "<dt>" << (page.sites.size() > 1 ? "Locais" : "Local") << "</dt><dd>";
  for (std::size_t i = 0; i < page.sites.size(); ++i) {
    out << (i ? "<br>" : "") << escape(page.sites[i]);
  }
  out << "</dd>\n";
  out << "<dt>Período</dt><dd>" << escape(page.period) << "</dd>\n";
  out << "<dt>Fuso</dt><dd>" << escape(page.timeZone) << "</dd>\n";
  out << "<dt>Estrelas</dt><dd>" << escape(page.stars) << "</dd>\n";
  out << "<dt>Filtros</dt><dd>" << escape(page.filters) << "</dd>\n";
  out << "<dt>ΔT</dt><dd>"
      << (page.deltaT.empty() ? std::string(kDash) : escape(page.deltaT) + " (TT − TU no período)")
      << "</dd>\n";
  out << "<dt>Feito em</dt><dd>" << escape(page.made) << "</dd>\n";
  out << "</dl>\n<p class=\"resumo\">" << escape(page.summary) << "</p>\n</header>\n";

  writeTableSection(out, page);

  // Division rounded up: with six drawings to a sheet, 7 events give (7 + 5) / 6 = 2 sheets. No
  // events give 0, and then no sheet is written.
  std::size_t sheets = (page.events.size() + kDrawingsPerSheet - 1) / kDrawingsPerSheet;
  for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
    out << "<section class=\"folha\">\n<h2>A Lua de cada ocultação, "
        << fieldDescription(page.style.field) << " (folha " << sheet + 1 << " de " << sheets
        << ")</h2>\n<div class=\"grade\">\n";
    std::size_t end = std::min(page.events.size(), (sheet + 1) * kDrawingsPerSheet);
    // The index runs on from sheet to sheet, so the numbers on the cards do not start again; the
    // last sheet stops at the last event.
    for (std::size_t i = sheet * kDrawingsPerSheet; i < end; ++i) {
      writeDrawing(out, page.events[i], i + 1, page.severalSites);
    }
    out << "</div>\n</section>\n";
  }
  out << "</body>\n</html>\n";
}

// Writes a single page whatever its size; the limit and the split by month belong to
// HtmlWriter::end.
void writeHtml(std::ostream& out, const std::vector<OccultationEvent>& events,
               const ReportContext& context, const PageStyle& style) {
  writeHtmlPage(out, pageView(events, context, style));
}

// Puts the month before the extension: "out/ano.html" with "2027-03" gives "out/ano-2027-03.html".
// A dot ahead of the last slash belongs to a folder and does not count, so "dir.d/ano" gives
// "dir.d/ano-2027-03".
std::string monthPagePath(const std::string& outputPath, const std::string& month) {
  std::size_t slash = outputPath.find_last_of('/');
  std::size_t dot = outputPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return outputPath + "-" + month;
  }
  return outputPath.substr(0, dot) + "-" + month + outputPath.substr(dot);
}

namespace {

// Holds every event until end(), since neither the size of the page nor the runs of months are
// known sooner. The stream and the context are not copied: both must outlive the call to end(),
// and begin() must come first because end() reads through the pointer it sets.
class HtmlWriter final : public EventWriter {
 public:
  HtmlWriter(std::ostream& out, const PageStyle& style) : out_(out), style_(style) {}
  // Keeps the address and not a copy, so that what is filled into the context during the search is
  // seen in end().
  void begin(const ReportContext& context) override { context_ = &context; }
  void event(OccultationEvent&& event) override { events_.push_back(std::move(event)); }
  void end() override;

 private:
  std::ostream& out_;
  PageStyle style_;
  const ReportContext* context_ = nullptr;
  std::vector<OccultationEvent> events_;
};

}  // namespace

namespace {

// The index of a season split by month: the page's heading and a link to
// each month's page with its count of events.
void writeMonthIndex(std::ostream& out, const PageView& page,
                     const std::vector<std::pair<std::string, std::size_t>>& months) {
  // A copy without events renders just the heading and the empty table section, while the summary
  // and the period still speak of the whole season.
  PageView heading = page;
  heading.events.clear();
  std::ostringstream head;
  writeHtmlPage(head, heading);
  std::string text = head.str();
  // The heading alone, then the months in place of the table.
  std::size_t cut = text.find("<section class=\"tabela\">");
  // What is cut away includes the closing tags of the document, which is why the last line of this
  // function writes them again.
  out << text.substr(0, cut);
  out << "<section class=\"meses\">\n<h2>A temporada, um arquivo por mês</h2>\n<ul>\n";
  for (const auto& [month, count] : months) {
    std::string name = monthPagePath(page.style.outputPath, month);
    // The link is the bare file name, which works because monthPagePath keeps the month pages in
    // the folder of the index. For a path without a slash, npos + 1 wraps to 0 and the name stays
    // whole.
    name = name.substr(name.find_last_of('/') + 1);
    out << "<li><a href=\"" << escape(name) << "\">" << month << "</a>: " << count
        << (count == 1 ? " ocultação" : " ocultações") << "</li>\n";
  }
  out << "</ul>\n</section>\n</body>\n</html>\n";
}

// Ends in one of two ways: a single page on the output, or files for the months with their index
// on the output. The split is taken when asked for, and also without being asked when the single
// page exceeds the limit; both need an output path to name the files.
void HtmlWriter::end() {
  PageView page = pageView(events_, *context_, style_);
  std::ostringstream whole;
  bool split = style_.byMonth && !style_.outputPath.empty();
  if (!split) {
    writeHtmlPage(whole, page);
    // Without a path there is nowhere to put month files, so an oversized page is written all the
    // same, after a warning. That goes to cerr to keep it out of a page sent to standard output.
    if (whole.str().size() <= kPageLimitBytes || style_.outputPath.empty()) {
      if (whole.str().size() > kPageLimitBytes) {
        std::cerr << fmt::format(
            "ocultacoes-eventos: a página tem {:.1f} MB, mais que {} MB: para imprimi-la, "
            "escreva-a num arquivo (-o) com --por-mes\n",
            static_cast<double>(whole.str().size()) / 1e6, kPageLimitBytes / (1024 * 1024));
      }
      out_ << whole.str();
      return;
    }
  }
  // A page per month, the index in the output; a month over the limit in
  // parts of whole nights ("2027-03-1", "2027-03-2", ...).
  std::vector<std::pair<std::string, std::size_t>> months;
  // Takes the month from the evening's date: the night "2027-03-31 para 2027-04-01" belongs to
  // "2027-03", even for a contact after midnight.
  auto monthOf = [&](std::size_t i) { return page.events[i].night.substr(0, 7); };
  // Renders the events from `from` up to but not including `to`. The copy keeps the season's
  // heading and summary, only the period names the part, and the event numbers start again from 1.
  auto pageOf = [&](std::size_t from, std::size_t to, const std::string& name) {
    PageView part = page;
    part.events.assign(page.events.begin() + static_cast<long>(from),
                       page.events.begin() + static_cast<long>(to));
    part.period = "noites de " + name + " (de " + page.period + ")";
    std::ostringstream text;
    writeHtmlPage(text, part);
    return text.str();
  };
  // Takes one run of consecutive events of the same month at a time, so the events of a month have
  // to stand together in the list. Without events the loop does nothing and the index lists no
  // months.
  for (std::size_t first = 0; first < page.events.size();) {
    std::size_t last = first;
    while (last < page.events.size() && monthOf(last) == monthOf(first)) {
      ++last;
    }
    std::string month = monthOf(first);
    std::string text = pageOf(first, last, month);
    // A tenth to spare: the parts end with whole nights.
    std::size_t parts = (text.size() * 10 + kPageLimitBytes * 9 - 1) / (kPageLimitBytes * 9);
    // `parts` is the size over nine tenths of the limit, rounded up. A month at twice the limit
    // gives 20 / 9, so 3 parts; one at 0.95 of the limit already gives 2.
    if (parts <= 1) {
      companion::writeFileAtomically(monthPagePath(style_.outputPath, month), text,
                                     style_.overwrite);
      months.emplace_back(month, last - first);
    } else {
      // About equal shares of the month's events, each ending with a night.
      std::size_t from = first;
      for (std::size_t k = 1; k <= parts && from < last; ++k) {
        std::size_t to = k == parts ? last : first + (last - first) * k / parts;
        while (to < last && to > from && page.events[to].night == page.events[to - 1].night) {
          ++to;
        }
        std::string name = month + "-" + std::to_string(k);
        companion::writeFileAtomically(monthPagePath(style_.outputPath, name),
                                       pageOf(from, to, name), style_.overwrite);
        months.emplace_back(name, to - from);
        from = to;
      }
    }
    first = last;
  }
  // The index comes last because its names and counts are gathered while the month files are
  // written.
  writeMonthIndex(out_, page, months);
}

}  // namespace

// The writer keeps a reference to `out`, which must therefore outlive it, but its own copy of
// `style`.
std::unique_ptr<EventWriter> htmlWriter(std::ostream& out, const PageStyle& style) {
  return std::make_unique<HtmlWriter>(out, style);
}

}  // namespace ocultacoes::eventos
