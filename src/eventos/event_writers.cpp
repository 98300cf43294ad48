#include "eventos/event_writers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "companion/iso_time.hpp"
#include "companion/json_number.hpp"
#include "companion/sites_csv.hpp"
#include "eventos/icalendar.hpp"

namespace ocultacoes::eventos {

namespace {

const char* limbName(Limb limb) { return limb == Limb::Dark ? "escuro" : "brilhante"; }
const char* phaseName(Phase phase) { return phase == Phase::Waxing ? "crescente" : "minguante"; }

bool severalSites(const ReportContext& c) { return c.sites.size() > 1; }

const std::string& siteName(const OccultationEvent& e) {
  static const std::string none;
  return e.site ? e.site->name : none;
}

std::string localTime(double julianDayUt, int offsetMinutes) {
  return companion::formatIsoLocal(julianDayUt, offsetMinutes, 0);
}

/// "2027-03-01 21:14:05" from the ISO form, for the table.
std::string readable(std::string iso) {
  if (iso.size() > 10 && iso[10] == 'T') {
    iso[10] = ' ';
  }
  if (!iso.empty() && iso.back() == 'Z') {
    iso.pop_back();
  }
  return iso;
}

std::string duration(double seconds) {
  double rounded = std::round(seconds);
  auto whole = static_cast<long>(rounded);
  if (whole >= 3600) {
    return fmt::format("{}h{:02}m{:02}s", whole / 3600, whole / 60 % 60, whole % 60);
  }
  if (whole >= 60) {
    return fmt::format("{}m{:02}s", whole / 60, whole % 60);
  }
  return fmt::format("{:.1f}s", seconds);
}

std::string degreesText(double value) { return fmt::format("{:g}", value); }

std::string siteText(const companion::GeoSite& s) {
  std::string where = fmt::format("{:.5f}, {:.5f}, {:.0f} m", s.latitude, s.longitudeEast, s.heightMetres);
  return s.name.empty() ? where : s.name + " (" + where + ")";
}

std::string spanText(const ReportContext& c) {
  return isoUt(c.fromJdUt) + " a " + isoUt(c.toJdUt);
}

std::string filterText(const ReportContext& c) {
  std::string text = "estrela a " + degreesText(c.filter.minStarAltitude) + "° ou mais";
  if (c.filter.maxSunAltitude) {
    text += ", Sol a " + degreesText(*c.filter.maxSunAltitude) + "° ou menos";
  }
  return text + ", num dos contatos";
}

}  // namespace

std::string isoUt(double julianDayUt) {
  companion::CalendarDate day = companion::calendarDate(julianDayUt);
  return companion::formatIsoUt(day, (julianDayUt - companion::julianDay(day)) * 24, 1);
}

std::string summaryLine(const ReportContext& c) {
  const FilterSummary& s = c.summary;
  std::string line = s.shown == 0   ? std::string("Nenhuma ocultação mostrada")
                     : s.shown == 1 ? std::string("1 ocultação mostrada")
                                    : fmt::format("{} ocultações mostradas", s.shown);
  std::vector<std::string> out;
  if (s.starTooLow > 0) {
    out.push_back(fmt::format("{} com a estrela abaixo de {} graus nos dois contatos", s.starTooLow,
                              degreesText(c.filter.minStarAltitude)));
  }
  if (s.sunTooHigh > 0) {
    out.push_back(fmt::format("{} com o Sol acima de {} graus", s.sunTooHigh,
                              degreesText(c.filter.maxSunAltitude.value_or(90))));
  }
  if (out.empty()) {
    line += "; nenhuma deixada de fora pelos filtros";
  } else {
    line += "; deixadas de fora: " + out[0];
    for (std::size_t i = 1; i < out.size(); ++i) {
      line += ", " + out[i];
    }
  }
  if (c.unsolved > 0) {
    line += fmt::format("; {} casos sem solução do cálculo", c.unsolved);
  }
  return line + ".";
}

void writeTable(std::ostream& out, const std::vector<OccultationEvent>& events,
                const ReportContext& c) {
  out << "Ocultações lunares de " << spanText(c) << " (TU)\n";
  out << "Estrelas: " << c.starsDescription << "\n";
  if (severalSites(c)) {
    out << "Locais: " << c.sites.size();
    if (!c.sitesSource.empty()) {
      out << " (" << c.sitesSource << ")";
    }
    out << "\n";
  } else if (!c.sites.empty()) {
    out << "Local: " << siteText(c.sites.front()) << " (longitude positiva a leste)\n";
  }
  out << "Filtros: " << filterText(c) << "\n";
  if (c.utcOffsetMinutes) {
    int m = *c.utcOffsetMinutes;
    out << fmt::format("Hora local: TU{}{:02}:{:02}\n", m < 0 ? '-' : '+', std::abs(m) / 60,
                       std::abs(m) % 60);
  }
  out << "\n";

  std::size_t siteWidth = 5;
  std::size_t starWidth = 7;
  for (const OccultationEvent& e : events) {
    siteWidth = std::max(siteWidth, siteName(e).size());
    starWidth = std::max(starWidth, e.starLabel.size());
  }
  siteWidth = std::min<std::size_t>(siteWidth, 24);
  starWidth = std::min<std::size_t>(starWidth, 20);
  bool local = c.utcOffsetMinutes.has_value();

  std::string header;
  if (severalSites(c)) {
    header += fmt::format("{:<{}}  ", "Local", siteWidth);
  }
  header += fmt::format("{:<{}}  {:>5}  ", "Estrela", starWidth, "Mag");
  for (const char* contact : {"Imersão", "Emersão"}) {
    header += fmt::format("{:<21}  ", std::string(contact) + " (TU)");
    if (local) {
      header += fmt::format("{:<19}  ", std::string(contact) + " (local)");
    }
    header += fmt::format("{:>5}  {:>5}  {:>5}  {:<9}  ", "AP", "Alt", "Sol", "Limbo");
  }
  header += fmt::format("{:>5}  {:<9}  {:>7}  {:>9}", "Ilum.", "Fase", "m", "Duração");
  out << header << "\n";

  for (const OccultationEvent& e : events) {
    std::string line;
    if (severalSites(c)) {
      line += fmt::format("{:<{}.{}}  ", siteName(e), siteWidth, siteWidth);
    }
    line += fmt::format("{:<{}.{}}  {:>5.2f}  ", e.starLabel, starWidth, starWidth, e.magnitude);
    for (const ContactView* v : {&e.immersion, &e.emersion}) {
      line += fmt::format("{:<21}  ", readable(isoUt(v->julianDayUt)));
      if (local) {
        std::string l = readable(localTime(v->julianDayUt, *c.utcOffsetMinutes));
        line += fmt::format("{:<19}  ", l.substr(0, 19));
      }
      line += fmt::format("{:>5.1f}  {:>5.1f}  {:>5.1f}  {:<9}  ", v->positionAngle,
                          v->starAltitude, v->sunAltitude, limbName(v->limb));
    }
    line += fmt::format("{:>4.0f}%  {:<9}  {:>7.4f}  {:>9}", 100 * e.illuminatedFraction,
                        phaseName(e.phase), e.m, duration(e.durationSeconds));
    if (e.grazing) {
      line += "  rasante: veja o mapa";
    }
    out << line << "\n";
  }
  out << "\n" << summaryLine(c) << "\n";
  out << "AP: ângulo de posição da estrela no limbo, do norte pelo leste; Alt, Sol: altura "
         "verdadeira da estrela e do Sol, graus; m: distância mínima ao centro da sombra, em raios "
         "lunares.\n";
}

void writeCsv(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& c) {
  bool local = c.utcOffsetMinutes.has_value();
  std::vector<std::string> names;
  if (severalSites(c)) {
    names.push_back("local");
  }
  names.insert(names.end(), {"estrela", "designacao", "magnitude"});
  for (const char* contact : {"imersao", "emersao"}) {
    std::string p = std::string(contact) + "_";
    names.push_back(p + "ut");
    if (local) {
      names.push_back(p + "hora_local");
    }
    for (const char* field : {"ap", "alt_estrela", "alt_sol", "limbo"}) {
      names.push_back(p + field);
    }
  }
  names.insert(names.end(), {"fracao_iluminada", "fase", "m", "rasante", "duracao_s"});
  for (std::size_t i = 0; i < names.size(); ++i) {
    out << (i ? "," : "") << names[i];
  }
  out << "\n";
  for (const OccultationEvent& e : events) {
    std::vector<std::string> f;
    if (severalSites(c)) {
      f.push_back(companion::csvField(siteName(e)));
    }
    f.push_back(companion::csvField(e.star));
    f.push_back(companion::csvField(e.designation));
    f.push_back(fmt::format("{:.2f}", e.magnitude));
    for (const ContactView* v : {&e.immersion, &e.emersion}) {
      f.push_back(isoUt(v->julianDayUt));
      if (local) {
        f.push_back(localTime(v->julianDayUt, *c.utcOffsetMinutes));
      }
      f.push_back(fmt::format("{:.2f}", v->positionAngle));
      f.push_back(fmt::format("{:.2f}", v->starAltitude));
      f.push_back(fmt::format("{:.2f}", v->sunAltitude));
      f.push_back(limbName(v->limb));
    }
    f.push_back(fmt::format("{:.3f}", e.illuminatedFraction));
    f.push_back(phaseName(e.phase));
    f.push_back(fmt::format("{:.4f}", e.m));
    f.push_back(e.grazing ? "sim" : "nao");
    f.push_back(fmt::format("{:.1f}", e.durationSeconds));
    for (std::size_t i = 0; i < f.size(); ++i) {
      out << (i ? "," : "") << f[i];
    }
    out << "\n";
  }
}

void writeJson(std::ostream& out, const std::vector<OccultationEvent>& events,
               const ReportContext& c) {
  using json = nlohmann::ordered_json;
  using companion::roundTo;
  json root;
  root["de"] = isoUt(c.fromJdUt);
  root["ate"] = isoUt(c.toJdUt);
  root["eventos"] = json::array();
  for (const OccultationEvent& e : events) {
    json ev;
    if (severalSites(c)) {
      ev["local"] = siteName(e);
    }
    ev["estrela"] = e.star;
    ev["designacao"] = e.designation;
    ev["magnitude"] = roundTo(e.magnitude, 2);
    auto contact = [&](const ContactView& v) {
      json j;
      j["ut"] = isoUt(v.julianDayUt);
      if (c.utcOffsetMinutes) {
        j["hora_local"] = localTime(v.julianDayUt, *c.utcOffsetMinutes);
      }
      j["ap"] = roundTo(v.positionAngle, 2);
      j["alt_estrela"] = roundTo(v.starAltitude, 2);
      j["alt_sol"] = roundTo(v.sunAltitude, 2);
      j["limbo"] = limbName(v.limb);
      return j;
    };
    ev["imersao"] = contact(e.immersion);
    ev["emersao"] = contact(e.emersion);
    ev["fracao_iluminada"] = roundTo(e.illuminatedFraction, 3);
    ev["fase"] = phaseName(e.phase);
    ev["m"] = roundTo(e.m, 4);
    ev["rasante"] = e.grazing;
    ev["duracao_s"] = roundTo(e.durationSeconds, 1);
    root["eventos"].push_back(std::move(ev));
  }
  json summary;
  summary["mostradas"] = c.summary.shown;
  summary["estrela_abaixo"] = c.summary.starTooLow;
  summary["sol_acima"] = c.summary.sunTooHigh;
  summary["sem_solucao"] = c.unsolved;
  summary["texto"] = summaryLine(c);
  root["resumo"] = std::move(summary);
  out << root.dump(2) << "\n";
}

void writeIcs(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& c) {
  auto line = [&](const std::string& content) { out << icsFold(content); };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//ocultacoes//ocultacoes-eventos " + c.version + "//PT");
  line("CALSCALE:GREGORIAN");
  line("METHOD:PUBLISH");
  std::string stamp = icsDateTime(c.stampJdUt);
  for (const OccultationEvent& e : events) {
    const companion::GeoSite* site = e.site;
    std::string start = icsDateTime(e.immersion.julianDayUt);
    std::string end = icsDateTime(e.emersion.julianDayUt, true);
    if (end <= start) {
      // A graze shorter than a second still needs an end after its start.
      end = icsDateTime(e.immersion.julianDayUt + 1.0 / 86400, true);
    }
    std::string slug;
    for (char ch : e.star) {
      if (std::isalnum(static_cast<unsigned char>(ch))) {
        slug += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
    }
    line("BEGIN:VEVENT");
    line(fmt::format("UID:{}-{}{}@ocultacoes-eventos", slug, start,
                     site ? fmt::format("_{:.5f}_{:.5f}", site->latitude, site->longitudeEast) : ""));
    line("DTSTAMP:" + stamp);
    line("DTSTART:" + start);
    line("DTEND:" + end);
    std::string summary = fmt::format("Ocultação de {} (mag {:.1f})", e.starLabel, e.magnitude);
    if (e.grazing) {
      summary += " - rasante";
    }
    line("SUMMARY:" + icsEscape(summary));
    std::string description;
    for (const auto& [name, v] : {std::pair{"Imersão", &e.immersion}, std::pair{"Emersão", &e.emersion}}) {
      description += fmt::format(
          "{} {} TU, AP {:.1f} graus, estrela a {:.1f} graus, Sol a {:.1f} graus, limbo {}\n", name,
          isoUt(v->julianDayUt), v->positionAngle, v->starAltitude, v->sunAltitude,
          limbName(v->limb));
    }
    description += fmt::format("Lua {:.0f}% iluminada, {}; m = {:.4f}{}; duração {}",
                               100 * e.illuminatedFraction, phaseName(e.phase), e.m,
                               e.grazing ? " (rasante: veja o mapa)" : "",
                               duration(e.durationSeconds));
    line("DESCRIPTION:" + icsEscape(description));
    if (site) {
      line("LOCATION:" + icsEscape(siteText(*site)));
      line(fmt::format("GEO:{:.6f};{:.6f}", site->latitude, site->longitudeEast));
    }
    line("TRANSP:TRANSPARENT");
    line("END:VEVENT");
  }
  line("END:VCALENDAR");
}

}  // namespace ocultacoes::eventos
