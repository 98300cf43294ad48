#include "eventos/event_writers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "companion/iso_time.hpp"
#include "companion/json_number.hpp"
#include "companion/sites_csv.hpp"
#include "eventos/icalendar.hpp"

namespace ocultacoes::eventos {

namespace {

const char* limbName(Limb limb) {
  return limb == Limb::Dark ? "escuro" : "brilhante";
}
const char* phaseName(Phase phase) {
  return phase == Phase::Waxing ? "crescente" : "minguante";
}

bool severalSites(const ReportContext& c) {
  return c.sites.size() > 1;
}

/// The local time of an instant at the event's site, empty when the site
/// has no time zone.
std::string localTime(const ReportContext& c, const OccultationEvent& e, double julianDayUt) {
  return c.zones.localTime(siteIndex(c, e), julianDayUt);
}

/// "2027-03-01 21:14:05" from the ISO form, for the table.
std::string readable(std::string iso) {
  // Both edits are guarded, so an empty or shorter text passes through unharmed.
  // "2027-03-01T21:14:05.3Z" becomes "2027-03-01 21:14:05.3", and a local time without the final Z
  // loses only its T.
  if (iso.size() > 10 && iso[10] == 'T') {
    iso[10] = ' ';
  }
  if (!iso.empty() && iso.back() == 'Z') {
    iso.pop_back();
  }
  return iso;
}

// The rounded value picks the form, so seconds never show as 60: 59.6 rounds to 60 and gives
// "1m00s", while 59.4 stays "59.4s". A longer one, 3725, gives 3725 / 3600 = 1, 62 % 60 = 2 and
// 3725 % 60 = 5, hence "1h02m05s".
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

// The g form drops trailing zeros, so a limit of 5.0 reads "5" and one of -0.5 reads "-0.5".
std::string degreesText(double value) {
  return fmt::format("{:g}", value);
}

// A site without a name is shown by its coordinates alone, with no empty parentheses around them.
std::string siteText(const companion::GeoSite& s) {
  std::string where =
      fmt::format("{:.5f}, {:.5f}, {:.0f} m", s.latitude, s.longitudeEast, s.heightMetres);
  return s.name.empty() ? where : s.name + " (" + where + ")";
}

std::string spanText(const ReportContext& c) {
  return isoUt(c.fromJdUt) + " a " + isoUt(c.toJdUt);
}

}  // namespace

std::string commaText(double value, int decimals) {
  std::string text = fmt::format("{:.{}f}", value, decimals);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string filterText(const ReportContext& c) {
  std::string text =
      "estrela a " + degreesText(c.filter.minStarAltitude) + "° ou mais (altura aparente)";
  if (c.filter.maxSunAltitude) {
    text += ", Sol a " + degreesText(*c.filter.maxSunAltitude) + "° ou menos";
  }
  std::string telescope = "telescópio de " + degreesText(c.apertureMm) + " mm";
  if (c.filter.minMargin) {
    return text + ", folga de " + marginText(*c.filter.minMargin) +
           " mag ou mais (mag. limite - V, " + telescope + "), num dos contatos";
  }
  return text + ", num dos contatos; todas as ocultações, a folga para o " + telescope;
}

std::string marginText(double margin) {
  std::string text = fmt::format("{:+.1f}", margin);
  if (text == "-0.0") {
    text = "+0.0";
  }
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string visibilityText(const ContactView& v) {
  const sky::ContactVisibility& s = v.visibility;
  std::string text = fmt::format("visibilidade {}, mag. limite {}, folga {}", s.code,
                                 commaText(s.limitingMagnitude, 1), marginText(s.margin));
  if (v.limb == Limb::Dark) {
    text += fmt::format(", a {:.0f}″ do terminador", s.terminatorDistanceArcsec);
  } else {
    text += ", no limbo iluminado";
  }
  return text;
}

// Returns a reference, so the empty name has to be a static: a local string would be gone when the
// caller reads it. For an event with a site, the reference lasts as long as that site does.
const std::string& siteName(const OccultationEvent& e) {
  static const std::string none;
  return e.site ? e.site->name : none;
}

/// The order of the event's site in the run's list of sites, -1 when none.
int siteIndex(const ReportContext& c, const OccultationEvent& e) {
  // The index is the distance between pointers, so the event must point into this context's own
  // vector and not at a copy of the site. A null pointer or one outside the vector gives -1; the
  // third site gives 2. Growing or reordering the sites during a run would break the link.
  if (e.site == nullptr || c.sites.empty() || e.site < c.sites.data() ||
      e.site >= c.sites.data() + c.sites.size()) {
    return -1;
  }
  return static_cast<int>(e.site - c.sites.data());
}

std::string isoUt(double julianDayUt) {
  // Subtracting the Julian day of the calendar date leaves the fraction of the day gone by, and
  // times 24 that is the hour: a fraction of 0.25 is 6 h. The last argument asks for one decimal
  // of the seconds.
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
  if (s.tooFaint > 0) {
    out.push_back(fmt::format(
        "{} com a estrela fraca demais para o telescópio de {} mm (folga "
        "abaixo de {} mag)",
        s.tooFaint, degreesText(c.apertureMm), marginText(c.filter.minMargin.value_or(0))));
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

namespace {

using json = nlohmann::ordered_json;

/// The columns a UTF-8 text takes: its characters.
std::size_t columnsOf(const std::string& s) {
  // UTF-8 continuation bytes have the top bits 10, and the mask 0xC0 picks out those two bits.
  // Counting the other bytes counts characters: "ção" is 5 bytes but 3 columns. The cast to
  // unsigned char keeps the mask independent of whether char is signed.
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

const char* sideName(LimitSide side) {
  return side == LimitSide::Northern ? "norte" : "sul";
}

/// The ΔT line's text of the events' elements, empty for none.
std::string deltaTText(const std::vector<OccultationEvent>& events) {
  if (events.empty()) {
    return "";
  }
  // Both ends start from the first event, which is why the empty list has to be answered before
  // this point.
  double lo = events.front().prediction.deltaTSeconds;
  double hi = lo;
  for (const OccultationEvent& e : events) {
    lo = std::min(lo, e.prediction.deltaTSeconds);
    hi = std::max(hi, e.prediction.deltaTSeconds);
  }
  return deltaTRangeText(lo, hi);
}

std::string commaDecimal(double value, int decimals) {
  return commaText(value, decimals);
}

/// "limite norte a 3,2 km em az 203°", led by "rasante: " for a graze.
std::string limitText(const EventPrediction& p) {
  if (!p.limit) {
    return "";
  }
  // The azimuth is rounded before it is compared with 360, so 359.7 prints as 0° and not as 360°.
  // The distance gets its decimal comma separately because fmt writes a point here.
  return fmt::format(
      "{}limite {} a {} km em az {:.0f}°", p.grazing ? "rasante: " : "", sideName(p.limit->side),
      commaDecimal(p.limit->distanceKm, 1),
      std::round(p.limit->azimuthDeg) == 360 ? 0.0 : std::round(p.limit->azimuthDeg));
}

/// A note of the table's notes line this long at the most fits a line
/// (columns, the two blanks that lead it left out; a note that fills its
/// line goes without the ";" that would end it).
constexpr std::size_t kLongestNote = 98;

/// "limbo real: D +1,95 km +1,04″ -3,4 s, R -1,19 km -0,63″ -2,3 s": the
/// real limb's height at each contact and the shift of its instant, "mal
/// condicionada" after a graze's contact; two notes, D and R, when one
/// would not fit a line of the table ("limbo real: D ... mal condicionada"
/// and "R ..."); none without the limb's heights.
std::vector<std::string> limbNotes(const EventPrediction& p) {
  if (!p.immersion.limb || !p.emersion.limb) {
    return {};
  }
  auto one = [](char letter, const LimbCorrection& c) {
    auto signedText = [](double value, int decimals) {
      double r = std::round(value * std::pow(10, decimals)) / std::pow(10, decimals);
      return (r < 0 ? "-" : "+") + commaDecimal(std::fabs(r), decimals);
    };
    return fmt::format("{} {} km {}″ {} s{}", letter, signedText(c.heightMetres / 1000, 2),
                       signedText(c.heightArcsec, 2), signedText(c.shiftSeconds, 1),
                       c.illConditioned ? " mal condicionada" : "");
  };
  std::string d = "limbo real: " + one('D', *p.immersion.limb);
  std::string r = one('R', *p.emersion.limb);
  if (columnsOf(d + ", " + r) > kLongestNote) {
    return {d, r};
  }
  return {d + ", " + r};
}

/// Notes joined by "; " into lines of at most `width` columns, each led by
/// two blanks; a note is never split.
std::vector<std::string> noteLines(const std::vector<std::string>& notes, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& note : notes) {
    // One column kept for the ";" that ends a line when the next note goes below.
    if (!line.empty() && columnsOf(line) + 2 + columnsOf(note) + 1 > width) {
      // The ";" that ends the line, unless a note of a whole line leaves
      // no room for it (the next line starts a new note all the same).
      lines.push_back(columnsOf(line) < width ? line + ";" : line);
      line.clear();
    }
    line += line.empty() ? "  " + note : "; " + note;
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

/// The name as the table's column holds it: whole when it fits, else cut
/// after the last word that fits outside any parenthesis; a first word
/// longer than the column is kept whole (the line grows).
std::string fittedName(const std::string& name, std::size_t width, bool& cut) {
  cut = false;
  // Lengths are compared in bytes here, unlike in noteLines(), which counts characters. The flag
  // set below makes eventNotes() repeat the star's full label under the contacts.
  if (name.size() <= width) {
    return name;
  }
  cut = true;
  std::size_t keep = 0;
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '(') {
      ++depth;
    } else if (name[i] == ')') {
      --depth;
    } else if (name[i] == ' ' && depth == 0 && i <= width && i > 0) {
      keep = i;
    }
  }
  // No usable blank was found, so the name is cut at its first blank wherever that is. Without any
  // blank, find() gives npos and substr() returns the whole name.
  if (keep == 0) {
    std::size_t space = name.find(' ');
    return name.substr(0, space);
  }
  return name.substr(0, keep);
}

/// A coefficient in at most five columns ("+1.23", "-12.3"), "--" when none.
std::string coefficientText(const std::optional<double>& value) {
  if (!value) {
    return "--";
  }
  // The limits sit where rounding would add a digit. With two decimals 9.995 could become
  // "+10.00", six columns, so from there on one decimal is used and gives "+10.0"; likewise 99.95
  // goes to "+100" instead of "+100.0".
  if (std::fabs(*value) < 9.995) {
    return fmt::format("{:+.2f}", *value);
  }
  if (std::fabs(*value) < 99.95) {
    return fmt::format("{:+.1f}", *value);
  }
  return fmt::format("{:+.0f}", *value);
}

/// "-12N": the cusp angle to the degree with its cusp.
std::string cuspText(const ContactPrediction& p) {
  // An angle of -0.4 rounds to negative zero, which would print as "-0N"; since negative zero
  // equals zero, the test replaces it by a plain 0 and the text is "0N".
  double rounded = std::round(p.cuspAngle);
  return fmt::format("{:.0f}{}", rounded == 0 ? 0.0 : rounded, p.cusp);
}

double rounded(double value) {
  double r = std::round(value);
  return r == 0 ? 0.0 : r;  // no "-0"
}

/// A value rounded to `decimals` places, none when there is none.
std::optional<double> roundedOrNone(const std::optional<double>& value, int decimals) {
  return value ? std::optional<double>(companion::roundTo(*value, decimals)) : std::nullopt;
}

/// A catalogue number, none when unknown (0).
std::optional<int> identifier(int number) {
  return number > 0 ? std::optional<int>(number) : std::nullopt;
}
/// Whether the companion's step, at either contact, is too short to see.
bool unresolved(const CompanionContacts& k) {
  return std::fabs(k.immersionStepSeconds) < kUnresolvedStepSeconds ||
         std::fabs(k.emersionStepSeconds) < kUnresolvedStepSeconds;
}

/// A magnitude as the catalogues give it: "5.8", "15.2", "0.88".
std::string magnitudeText(double v) {
  return fmt::format("{:g}", std::round(v * 100) / 100);
}

/// "variável Mira 5.8–15.2", "variável LC 0.88–1.16", "variável EA 9.2–<14";
/// "variável (EA)" when the range is not known.
std::string variableText(const EventPrediction& p) {
  std::string type = p.variableType == "M" ? "Mira" : p.variableType;
  if (!p.variableMaxMag || !p.variableMinMag) {
    return "variável (" + p.variableType + ")";
  }
  return fmt::format("variável {} {}–{}{}", type, magnitudeText(*p.variableMaxMag),
                     p.variableMinIsLimit ? "<" : "", magnitudeText(*p.variableMinMag));
}

/// "dupla WDS 17209-2721 (β 127): ρ 5.4″, θ 91°, 2015"; "dupla" alone when
/// the pair has no measure.
std::string doubleText(const EventPrediction& p) {
  if (p.wds.empty()) {
    return "dupla";
  }
  std::string text = "dupla WDS " + p.wds + (p.discoverer.empty() ? "" : " (" + p.discoverer + ")");
  std::vector<std::string> measure;
  if (p.wdsRhoArcsec) {
    measure.push_back(fmt::format("ρ {:.1f}″", *p.wdsRhoArcsec));
  }
  if (p.wdsThetaDeg) {
    measure.push_back(fmt::format("θ {:.0f}°", *p.wdsThetaDeg));
  }
  if (p.wdsYear != 0) {
    measure.push_back(std::to_string(p.wdsYear));
  }
  for (std::size_t i = 0; i < measure.size(); ++i) {
    text += (i == 0 ? ": " : ", ") + measure[i];
  }
  return text;
}

/// The notes of a companion: "companheira (V desconhecida): D 03:41:53.5,
/// Δt +1.02 s" and "R 04:40:01.2, Δt -0.52 s", each with ": degrau não
/// resolvido" for a step under 0.04 s: two notes, that the line may break
/// between them; "componente B (V 9.25): ..." for a component the catalogue
/// lists.
std::vector<std::string> companionNotes(const CompanionContacts& k) {
  std::string who = k.component.empty() ? "companheira" : "componente " + k.component;
  if (!k.occulted) {
    return {who + " não ocultada neste local"};
  }
  auto step = [](char letter, double jd, double seconds) {
    return fmt::format("{} {}, Δt {:+.2f} s{}", letter, readable(isoUt(jd)).substr(11), seconds,
                       std::fabs(seconds) < kUnresolvedStepSeconds ? ": degrau não resolvido" : "");
  };
  return {fmt::format("{} ({}): {}", who,
                      k.magnitude ? "V " + magnitudeText(*k.magnitude) : "V desconhecida",
                      step('D', k.immersionJdUt, k.immersionStepSeconds)),
          step('R', k.emersionJdUt, k.emersionStepSeconds)};
}

/// A text, none when empty.
std::optional<std::string> identifier(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

/// The notes of a star's component and companions: "componente A" alone;
/// for a system the catalogue lists as several components, "componentes A
/// e B do catálogo" and each other component's contacts, or "componentes A
/// e B do catálogo, só a B ocultada neste local" when none of the others
/// is; the pair's companion's contacts.
std::vector<std::string> componentNotes(const EventPrediction& p) {
  std::vector<std::string> notes;
  std::vector<std::string> letters;
  for (const CompanionContacts& k : p.companions) {
    if (!k.component.empty()) {
      letters.push_back(k.component);
    }
  }
  bool anyOcculted = std::any_of(p.companions.begin(), p.companions.end(),
                                 [](const CompanionContacts& k) { return k.occulted; });
  if (!letters.empty() && !p.component.empty()) {
    letters.push_back(p.component);
    std::sort(letters.begin(), letters.end());
    std::string list = letters[0];
    for (std::size_t i = 1; i < letters.size(); ++i) {
      list += (i + 1 == letters.size() ? " e " : ", ") + letters[i];
    }
    notes.push_back("componentes " + list + " do catálogo" +
                    (anyOcculted ? "" : ", só a " + p.component + " ocultada neste local"));
    if (!anyOcculted) {
      return notes;
    }
  } else if (!p.component.empty()) {
    notes.push_back("componente " + p.component);
  }
  for (const CompanionContacts& k : p.companions) {
    for (std::string& note : companionNotes(k)) {
      notes.push_back(std::move(note));
    }
  }
  return notes;
}

/// A companion's fields as the machine formats give them (see contactFields).
template <typename Fields>
void companionFields(Fields& out, const CompanionContacts& k) {
  using companion::roundTo;
  auto when = [&](double value, int decimals) {
    return k.occulted ? std::optional<double>(roundTo(value, decimals)) : std::nullopt;
  };
  auto instant = [&](double jd) {
    return k.occulted ? std::optional<std::string>(isoUt(jd)) : std::nullopt;
  };
  out.value("componente", identifier(k.component));
  out.value("ocultada", k.occulted);
  out.value("imersao_ut", instant(k.immersionJdUt));
  out.value("dt_imersao_s", when(k.immersionStepSeconds, 2));
  out.value("emersao_ut", instant(k.emersionJdUt));
  out.value("dt_emersao_s", when(k.emersionStepSeconds, 2));
  out.value("magnitude", roundedOrNone(k.magnitude, 2));
  out.value("nao_resolvido", k.occulted ? std::optional<bool>(unresolved(k)) : std::nullopt);
}

/// The contact's instant with the real limb's shift, Julian day (UT).
double correctedJdUt(const ContactView& v, const ContactPrediction& p) {
  return p.limb ? v.julianDayUt + p.limb->shiftSeconds / 86400 : v.julianDayUt;
}

/// The fields of a contact, in their order, to `out` (JsonFields or
/// CsvFields): out.value(name, v) for each, v a text, a number, a flag, an
/// optional one or nullptr.
template <typename Fields>
void contactFields(Fields& out, const OccultationEvent& e, const ContactView& v,
                   const ContactPrediction& p, const ReportContext& c) {
  using companion::roundTo;
  out.value("ut", isoUt(v.julianDayUt));
  if (c.zones.any()) {
    out.value("hora_local", localTime(c, e, v.julianDayUt));
  }
  out.value("ap", roundTo(v.positionAngle, 2));
  out.value("av", roundTo(p.vertexAngle, 2));
  out.value("ac", roundTo(p.cuspAngle, 2));
  out.value("ac_corno", std::string(1, p.cusp));
  out.value("aa", roundTo(p.axisAngle, 2));
  out.value("libracao_l", roundTo(p.librationLongitude, 3));
  out.value("libracao_b", roundTo(p.librationLatitude, 3));
  out.value("alt_lua", roundTo(p.moonAltitude, 2));
  out.value("az_lua", roundTo(p.moonAzimuth, 2));
  out.value("alt_estrela", roundTo(v.starAltitude, 2));
  out.value("alt_estrela_verdadeira", roundTo(v.trueStarAltitude, 2));
  out.value("alt_sol", roundTo(v.sunAltitude, 2));
  out.value("limbo", limbName(v.limb));
  out.value("coef_a", roundedOrNone(p.coefficientA, 3));
  out.value("coef_b", roundedOrNone(p.coefficientB, 3));
  out.value("vel_normal", roundTo(p.normalSpeed, 4));
  out.value("ang_contato", roundTo(p.contactAngle, 2));
  // The real limb: its height at the contact and the instant it gives.
  if (p.limb) {
    out.value("limbo_m", roundTo(p.limb->heightMetres, 0));
    out.value("limbo_arcsec", roundTo(p.limb->heightArcsec, 3));
    out.value("ut_corrigido", isoUt(correctedJdUt(v, p)));
    out.value("correcao_s", roundTo(p.limb->shiftSeconds, 2));
    out.value("correcao_mal_condicionada", p.limb->illConditioned);
    out.value("limbo_polar", p.limb->polar);
  } else {
    for (const char* name : {"limbo_m", "limbo_arcsec", "ut_corrigido", "correcao_s",
                             "correcao_mal_condicionada", "limbo_polar"}) {
      out.value(name, nullptr);
    }
  }
  out.value("dist_terminador", roundTo(v.visibility.terminatorDistanceArcsec, 1));
  out.value("mag_limite", roundTo(v.visibility.limitingMagnitude, 2));
  out.value("folga", roundTo(v.visibility.margin, 2));
  out.value("visibilidade", v.visibility.code);
}

/// The note on Saturn's rings.
const char* const kRingsNote =
    "os anéis chegam a cerca de 2,3 vezes o diâmetro do globo, fora dos contatos do disco";

/// A planet's or asteroid's part of an event: the disc, C2 and C3 (C1 and
/// C4 are the immersion and the emersion) and the durations between them.
template <typename Fields>
void discFields(Fields& out, const OccultationEvent& e, const ReportContext& c) {
  using companion::roundTo;
  const DiscEvent& d = *e.disc;
  out.object("corpo", [&](Fields& o) {
    o.value("nome", d.body);
    o.value("diametro_arcsec", roundTo(d.diameterArcsec, 3));
    o.value("fase", roundTo(d.bodyIlluminatedFraction, 3));
    o.value("angulo_de_fase", roundTo(d.phaseAngleDeg, 2));
    o.value("magnitude", roundTo(d.magnitude, 2));
    o.value("distancia_ua", roundTo(d.distanceAu, 6));
    if (d.rings) {
      o.value("nota", kRingsNote);
    } else {
      o.value("nota", nullptr);
    }
  });
  auto contact = [&](const char* name, const std::optional<ContactView>& view,
                     const std::optional<ContactPrediction>& prediction) {
    if (view && prediction) {
      out.object(name, [&](Fields& o) { contactFields(o, e, *view, *prediction, c); });
    } else {
      out.value(name, nullptr);
    }
  };
  contact("c2", d.second, d.secondPrediction);
  contact("c3", d.third, d.thirdPrediction);
  auto seconds = [](double a, double b) { return roundTo((b - a) * 86400, 1); };
  out.value("c1_c2_s", d.second ? std::optional<double>(
                                      seconds(e.immersion.julianDayUt, d.second->julianDayUt))
                                : std::nullopt);
  out.value("c3_c4_s",
            d.third ? std::optional<double>(seconds(d.third->julianDayUt, e.emersion.julianDayUt))
                    : std::nullopt);
  auto instant = [](const std::optional<double>& jd) {
    return jd ? std::optional<std::string>(isoUt(*jd)) : std::nullopt;
  };
  out.object("centro", [&](Fields& o) {
    o.value("desaparece_ut", instant(d.centreDisappearance));
    o.value("reaparece_ut", instant(d.centreReappearance));
  });
}

/// One event's fields as every machine format has them, in the JSON
/// object's order, to `out` (see contactFields); a nested object through
/// out.object(name, fill), whose fields the CSV leads by its name and "_".
template <typename Fields>
void eventFields(Fields& out, const OccultationEvent& e, const ReportContext& c) {
  using companion::roundTo;
  const EventPrediction& p = e.prediction;
  if (severalSites(c)) {
    out.value("local", siteName(e));
  }
  out.value("estrela", e.star);
  out.value("designacao", e.designation);
  out.value("hip", identifier(p.hip));
  out.value("sao", identifier(p.sao));
  out.value("hd", identifier(p.hd));
  out.value("hr", identifier(p.hr));
  out.value("componente", identifier(p.component));
  out.value("duplo", p.doubleStar);
  out.value("variavel", identifier(p.variableType));
  out.value("tipo_espectral", identifier(p.spectralType));
  out.value("b_v", roundedOrNone(p.bMinusV, 3));
  out.value("variavel_max", roundedOrNone(p.variableMaxMag, 2));
  out.value("variavel_min", roundedOrNone(p.variableMinMag, 2));
  out.value("wds", identifier(p.wds));
  out.value("wds_descobridor", identifier(p.discoverer));
  out.value("wds_ano", p.wdsYear != 0 ? std::optional<int>(p.wdsYear) : std::nullopt);
  out.value("wds_theta", roundedOrNone(p.wdsThetaDeg, 1));
  out.value("wds_rho", roundedOrNone(p.wdsRhoArcsec, 1));
  out.value("outra_componente", identifier(p.otherComponent));
  out.value("magnitude", roundTo(e.magnitude, 2));
  out.value("ar_j2000", roundTo(p.raJ2000Deg, 6));
  out.value("dec_j2000", roundTo(p.decJ2000Deg, 6));
  out.object("imersao", [&](Fields& o) { contactFields(o, e, e.immersion, p.immersion, c); });
  out.object("emersao", [&](Fields& o) { contactFields(o, e, e.emersion, p.emersion, c); });
  out.value("elongacao", roundTo(p.elongationDeg, 2));
  out.value("fracao_iluminada", roundTo(e.illuminatedFraction, 3));
  out.value("fase", phaseName(e.phase));
  out.value("m", roundTo(e.m, 4));
  out.object("maximo", [&](Fields& o) {
    o.value("ut", isoUt(p.maximumJdUt));
    o.value("m", roundTo(p.maximumM, 4));
  });
  out.value("duracao_s", roundTo(e.durationSeconds, 1));
  if (p.limit) {
    out.object("limite", [&](Fields& o) {
      o.value("lado", sideName(p.limit->side));
      o.value("distancia_km", roundTo(p.limit->distanceKm, 2));
      o.value("azimute", roundTo(p.limit->azimuthDeg, 1));
    });
  } else {
    out.value("limite", nullptr);
  }
  out.value("rasante", p.grazing);
  // The first companion, and those of a system of three or more.
  if (p.companions.empty()) {
    out.value("companheira", nullptr);
  } else {
    out.object("companheira", [&](Fields& o) { companionFields(o, p.companions[0]); });
  }
  out.list("outras_companheiras", p.companions.empty() ? 0 : p.companions.size() - 1,
           [&](std::size_t i, Fields& o) { companionFields(o, p.companions[i + 1]); });
  out.value("delta_t_s", roundTo(p.deltaTSeconds, 3));
  if (e.disc) {
    discFields(out, e, c);
  }
}

/// The fields as a JSON object, each in the order given; none as null.
class JsonFields {
 public:
  template <typename Value>
  void value(const char* name, const Value& v) {
    object_[name] = toJson(v);
  }
  template <typename Fill>
  void object(const char* name, const Fill& fill) {
    JsonFields inner;
    fill(inner);
    object_[name] = std::move(inner.object_);
  }
  /// An array of `count` objects, the i-th from fill(i, fields).
  template <typename Fill>
  void list(const char* name, std::size_t count, const Fill& fill) {
    json items = json::array();
    for (std::size_t i = 0; i < count; ++i) {
      JsonFields inner;
      fill(i, inner);
      items.push_back(std::move(inner.object_));
    }
    object_[name] = std::move(items);
  }
  json& result() { return object_; }

 private:
  template <typename Value>
  static json toJson(const std::optional<Value>& v) {
    return v ? json(*v) : json(nullptr);
  }
  template <typename Value>
  static json toJson(const Value& v) {
    return json(v);
  }
  json object_;
};

/// One event as the JSON writer has it.
json eventJson(const OccultationEvent& e, const ReportContext& c) {
  JsonFields fields;
  eventFields(fields, e, c);
  return std::move(fields.result());
}

const char* const kContactFields[] = {"ut",
                                      "hora_local",
                                      "ap",
                                      "av",
                                      "ac",
                                      "ac_corno",
                                      "aa",
                                      "libracao_l",
                                      "libracao_b",
                                      "alt_lua",
                                      "az_lua",
                                      "alt_estrela",
                                      "alt_estrela_verdadeira",
                                      "alt_sol",
                                      "limbo",
                                      "coef_a",
                                      "coef_b",
                                      "vel_normal",
                                      "ang_contato",
                                      "limbo_m",
                                      "limbo_arcsec",
                                      "ut_corrigido",
                                      "correcao_s",
                                      "correcao_mal_condicionada",
                                      "limbo_polar",
                                      "dist_terminador",
                                      "mag_limite",
                                      "folga",
                                      "visibilidade"};
const char* const kStarFields[] = {"local",
                                   "estrela",
                                   "designacao",
                                   "hip",
                                   "sao",
                                   "hd",
                                   "hr",
                                   "componente",
                                   "duplo",
                                   "variavel",
                                   "magnitude",
                                   "ar_j2000",
                                   "dec_j2000",
                                   "tipo_espectral",
                                   "b_v",
                                   "variavel_max",
                                   "variavel_min",
                                   "wds",
                                   "wds_descobridor",
                                   "wds_ano",
                                   "wds_theta",
                                   "wds_rho",
                                   "outra_componente"};
const char* const kEventFields[] = {"elongacao",
                                    "fracao_iluminada",
                                    "fase",
                                    "m",
                                    "maximo_ut",
                                    "maximo_m",
                                    "duracao_s",
                                    "limite_lado",
                                    "limite_distancia_km",
                                    "limite_azimute",
                                    "rasante",
                                    "delta_t_s",
                                    "companheira_imersao_ut",
                                    "companheira_dt_imersao_s",
                                    "companheira_emersao_ut",
                                    "companheira_dt_emersao_s",
                                    "companheira_magnitude",
                                    "companheira_nao_resolvido",
                                    "companheira_componente",
                                    "companheira_ocultada"};

/// A text in lines of at most `width` columns, broken at blanks, the
/// continuations led by two blanks; a word longer than a line stays whole.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  // The test allows start to equal the size, so an empty text makes one pass and yields one empty
  // line, as does a text's last blank an empty last word. The first line has no indent; each later
  // one starts with two blanks, which count towards the width.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    std::string word =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = line.empty() ? (lines.empty() ? "" : "  ") + word : line + " " + word;
    if (!line.empty() && columnsOf(candidate) > width) {
      lines.push_back(line);
      line = "  " + word;
    } else {
      line = candidate;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  lines.push_back(line);
  return lines;
}

const char* const kBodiesLegend =
    "Planetas e asteroides: F de 1 a 4 são os contatos C1 a C4 do disco (C1 o limbo toca o disco, "
    "C2 o disco todo coberto, C3 começa a reaparecer, C4 todo fora); a linha abaixo dá o disco e "
    "as durações C1→C2 e C3→C4.";
const char* const kTableLegend[] = {
    "F: D desaparecimento (imersão), R reaparecimento (emersão). Ilum: fração iluminada da Lua, %, "
    "+ crescente, - minguante. Elo: elongação da Lua. Sol, Lua: alturas do Sol (verdadeira) e da "
    "Lua "
    "(aparente); Az: azimute da Lua, do norte pelo leste.",
    "AC: ângulo ao corno mais próximo (N ou S), negativo no limbo iluminado. AP: ângulo de "
    "posição, "
    "do norte pelo leste. AA: AP menos o ângulo de posição do eixo da Lua. A, B: minutos por grau "
    "de longitude (leste) e de latitude (norte) do local, t' = t + A dlon + B dlat; -- num contato "
    "rasante.",
    "Ângulos em graus; o filtro de altura usa a altura aparente (com refração) da estrela.",
    "Limbo real: altura do limbo sobre a Lua lisa no AA de cada contato (km e segundos de arco, "
    "do relevo lunar) e a correção do instante em segundos (TU corrigido = TU + correção); mal "
    "condicionada num contato rasante.",
    ("Visibilidade de cada contato: 0 (não se vê) a 9 (fácil); mag. limite: a estrela mais fraca "
     "que o telescópio mostra ali (céu, luz da Lua, limbo); folga: mag. limite menos V."),
};
}  // namespace

/// The star's identifiers and remarks for the line under its contacts:
/// its full name (when the column cut it) and designation, the catalogue
/// numbers, double, variable, and the nearest limit.
std::vector<std::string> eventNotes(const OccultationEvent& e, bool nameCut) {
  const EventPrediction& p = e.prediction;
  std::vector<std::string> notes;
  if (nameCut || !e.designation.empty()) {
    notes.push_back(e.starLabel);
  }
  std::string numbers;
  for (const auto& [catalogue, number] : {std::pair{"HIP", p.hip}, std::pair{"SAO", p.sao},
                                          std::pair{"HD", p.hd}, std::pair{"HR", p.hr}}) {
    if (number > 0) {
      numbers += (numbers.empty() ? "" : ", ") + fmt::format("{} {}", catalogue, number);
    }
  }
  if (!numbers.empty()) {
    notes.push_back(numbers);
  }
  std::vector<std::string> components = componentNotes(p);
  // The component first, its companions' contacts after the pair's measure.
  auto companions = components.begin();
  if (!p.component.empty()) {
    notes.push_back(*companions++);
  }
  if (!p.spectralType.empty() || p.bMinusV) {
    std::string colour = p.bMinusV ? fmt::format("B−V {:.2f}", *p.bMinusV) : "";
    notes.push_back(p.spectralType.empty()
                        ? colour
                        : "espectro " + p.spectralType + (colour.empty() ? "" : ", " + colour));
  }
  if (p.doubleStar || !p.wds.empty()) {
    notes.push_back(doubleText(p));
  }
  notes.insert(notes.end(), companions, components.end());
  if (!p.variableType.empty()) {
    notes.push_back(variableText(p));
  }
  if (p.limit) {
    notes.push_back(limitText(p));
  }
  for (std::string& note : limbNotes(p)) {
    notes.push_back(std::move(note));
  }
  if (e.disc) {
    const DiscEvent& d = *e.disc;
    std::string disc = fmt::format("disco de {}″, fase {}", commaDecimal(d.diameterArcsec, 2),
                                   commaDecimal(d.bodyIlluminatedFraction, 2));
    if (d.second) {
      disc +=
          fmt::format("; C1→C2 {} s",
                      commaDecimal((d.second->julianDayUt - e.immersion.julianDayUt) * 86400, 1));
    }
    if (d.third) {
      disc += fmt::format(", C3→C4 {} s",
                          commaDecimal((e.emersion.julianDayUt - d.third->julianDayUt) * 86400, 1));
    }
    if (!d.second) disc += "; ocultação parcial: o disco nunca fica todo coberto";
    notes.push_back(disc);
    if (d.rings) {
      notes.push_back(kRingsNote);
    }
  }
  return notes;
}

namespace {

// Applies to wrapped prose and notes. The contact lines are not wrapped and keep within it through
// their column widths alone.
constexpr std::size_t kTableWidth = 100;
// With the local time, a contact line takes 22 columns for date and UT, 6 for the local time and
// 71 for the rest, 99 in all. The star's column can therefore grow by only one before the line
// passes the table's width.
constexpr std::size_t kStarWidth = 14;

void writeProse(std::string& out, const std::string& text) {
  for (const std::string& line : wrapped(text, kTableWidth)) {
    out += line;
    out += '\n';
  }
}

/// The table's lines of one event, appended to `text`.
void tableEventLines(const OccultationEvent& e, const ReportContext& c, std::string& text) {
  bool local = c.zones.any();
  bool cut = false;
  std::string name = fittedName(e.star, kStarWidth, cut);
  std::string lit =
      fmt::format("{:.0f}{}", 100 * e.illuminatedFraction, e.phase == Phase::Waxing ? '+' : '-');
  // A disc's four contacts are 1 to 4; a star's D and R.
  std::vector<std::tuple<char, const ContactView*, const ContactPrediction*>> contacts;
  if (e.disc) {
    contacts.emplace_back('1', &e.immersion, &e.prediction.immersion);
    if (e.disc->second && e.disc->secondPrediction) {
      contacts.emplace_back('2', &*e.disc->second, &*e.disc->secondPrediction);
    }
    if (e.disc->third && e.disc->thirdPrediction) {
      contacts.emplace_back('3', &*e.disc->third, &*e.disc->thirdPrediction);
    }
    contacts.emplace_back('4', &e.emersion, &e.prediction.emersion);
  } else {
    contacts.emplace_back('D', &e.immersion, &e.prediction.immersion);
    contacts.emplace_back('R', &e.emersion, &e.prediction.emersion);
  }
  for (const auto& [letter, v, p] : contacts) {
    std::string ut = readable(isoUt(v->julianDayUt));
    std::string line = fmt::format("{:<10} {:<10} ", ut.substr(0, 10), ut.substr(11));
    if (local) {
      std::string l = localTime(c, e, v->julianDayUt);
      line += fmt::format("{:<5} ", l.empty() ? std::string("--") : l.substr(11, 5));
    }
    line += fmt::format(
        "{} {:<{}} {:>4.1f} {:>4} {:>3.0f} {:>3.0f} {:>3.0f} {:>3.0f} {:>4} {:>5.1f} "
        "{:>5.1f} {:>5} {:>5}",
        letter, name, kStarWidth, e.magnitude, lit, rounded(e.prediction.elongationDeg),
        rounded(v->sunAltitude), rounded(p->moonAltitude),
        std::fmod(rounded(p->moonAzimuth), 360.0), cuspText(*p), v->positionAngle, p->axisAngle,
        coefficientText(p->coefficientA), coefficientText(p->coefficientB));
    text += line;
    text += '\n';
  }
  std::vector<std::string> notes = eventNotes(e, cut);
  notes.push_back("D: " + visibilityText(e.immersion));
  notes.push_back("R: " + visibilityText(e.emersion));
  if (severalSites(c)) {
    notes.insert(notes.begin(),
                 "local: " + (siteName(e).empty() ? std::string("sem nome")
                                                  : companion::printableText(siteName(e))));
  }
  for (const std::string& note : noteLines(notes, kTableWidth)) {
    text += note;
    text += '\n';
  }
}

/// The table as the events arrive. The heading waits for the first event
/// (its ΔT line is there only when there are events); blocks of events are
/// made into text on `tasks` threads at once and written in order: the
/// same bytes, with at most tasks blocks held.
class TableWriter final : public EventWriter {
 public:
  TableWriter(std::ostream& out, int tasks, std::optional<std::string> deltaT)
      : out_(out),
        threads_(static_cast<std::size_t>(std::max(tasks, 1))),
        deltaT_(std::move(deltaT)) {}

  void begin(const ReportContext& c) override {
    c_ = &c;
    if (!deltaT_) deltaT_ = c.deltaTRange;
    writeProse(heading_, "Ocultações lunares de " + spanText(c) + " (TU)");
    writeProse(heading_, "Estrelas: " + c.starsDescription);
    if (severalSites(c)) {
      writeProse(heading_,
                 "Locais: " + std::to_string(c.sites.size()) +
                     (c.sitesSource.empty() ? std::string() : " (" + c.sitesSource + ")"));
    } else if (!c.sites.empty()) {
      writeProse(heading_, "Local: " + siteText(c.sites.front()) + " (longitude positiva a leste)");
    }
    writeProse(heading_, "Filtros: " + filterText(c));
    if (c.zones.any()) {
      heading_ += "Hora local: " + c.zones.label() + "\n";
    }
  }

  void event(OccultationEvent&& e) override {
    if (!started_) {
      writeHeading(true);
    }
    held_.push_back(std::move(e));
    // A full batch is one block per thread: 4 threads hold up to 8192 events before anything is
    // written. This limit also keeps the number of blocks in flush() from passing the number of
    // threads.
    if (held_.size() == threads_ * kBlock) {
      flush();
    }
  }

  void end() override {
    if (!started_) {
      writeHeading(false);
    }
    flush();
    std::string tail = "\n";
    writeProse(tail, summaryLine(*c_));
    for (const char* legend : kTableLegend) {
      writeProse(tail, legend);
    }
    if (c_->withBodies) {
      writeProse(tail, kBodiesLegend);
    }
    out_ << tail;
  }

 private:
  static constexpr std::size_t kBlock = 2048;

  void writeHeading(bool withEvents) {
    started_ = true;
    if (withEvents) {
      heading_ += "ΔT: " + *deltaT_ + "\n";
    }
    heading_ += "\n";
    std::string header = fmt::format("{:<10} {:<10} ", "Data", "TU");
    if (c_->zones.any()) {
      header += fmt::format("{:<5} ", "Local");
    }
    header += fmt::format(
        "F {:<{}} {:>4} {:>4} {:>3} {:>3} {:>3} {:>3} {:>4} {:>5} {:>5} {:>5} {:>5}", "Estrela",
        kStarWidth, "Mag", "Ilum", "Elo", "Sol", "Lua", "Az", "AC", "AP", "AA", "A", "B");
    out_ << heading_ << header << "\n";
    heading_.clear();
  }

  /// The held events' lines, made on the threads and written in order.
  void flush() {
    if (held_.empty()) {
      return;
    }
    texts_.resize(threads_);
    auto make = [&](std::size_t k) {
      texts_[k].clear();
      std::size_t from = std::min(held_.size(), k * kBlock);
      std::size_t to = std::min(held_.size(), from + kBlock);
      for (std::size_t i = from; i < to; ++i) {
        tableEventLines(held_[i], *c_, texts_[k]);
      }
    };
    // Division rounded up: 5000 events give (5000 + 2047) / 2048 = 3 blocks, the last from 4096 to
    // 4999. A single block starts no thread, because the calling thread makes block 0 itself.
    std::size_t used = (held_.size() + kBlock - 1) / kBlock;
    std::vector<std::thread> workers;
    std::exception_ptr failure;
    std::mutex failureLock;
    for (std::size_t k = 1; k < used; ++k) {
      workers.emplace_back([&, k] {
        try {
          make(k);
        } catch (...) {
          // An exception leaving a thread's function would end the program, so it is stored and
          // thrown again after the joins. The lock is needed because several workers may fail at
          // once; the last one stored is kept.
          std::lock_guard<std::mutex> hold(failureLock);
          failure = std::current_exception();
        }
      });
    }
    make(0);
    for (std::thread& w : workers) {
      w.join();
    }
    if (failure) {
      std::rethrow_exception(failure);
    }
    // Writing by block number, not by the order of finishing, keeps the output the same for any
    // number of threads. The stream is touched by the calling thread alone.
    for (std::size_t k = 0; k < used; ++k) {
      out_ << texts_[k];
    }
    held_.clear();
  }

  std::ostream& out_;
  std::size_t threads_;
  std::optional<std::string> deltaT_;
  const ReportContext* c_ = nullptr;
  std::string heading_;
  bool started_ = false;
  std::vector<OccultationEvent> held_;
  std::vector<std::string> texts_;
};

/// The CSV header's names: the run's fields.
std::vector<std::string> csvNames(const ReportContext& c) {
  bool local = c.zones.any();
  std::vector<std::string> names;
  for (const char* field : kStarFields) {
    if (std::string(field) != "local" || severalSites(c)) {
      names.emplace_back(field);
    }
  }
  for (const char* contact : {"imersao_", "emersao_"}) {
    for (const char* field : kContactFields) {
      if (std::string(field) != "hora_local" || local) {
        names.push_back(contact + std::string(field));
      }
    }
  }
  names.insert(names.end(), std::begin(kEventFields), std::end(kEventFields));
  if (c.withBodies) {
    // C1 and C4 are the immersion's and the emersion's columns.
    for (const char* field : {"corpo_nome", "corpo_diametro_arcsec", "corpo_fase",
                              "corpo_angulo_de_fase", "corpo_magnitude", "corpo_distancia_ua"}) {
      names.emplace_back(field);
    }
    for (const char* contact : {"c2_", "c3_"}) {
      for (const char* field : kContactFields) {
        if (std::string(field) != "hora_local" || local) {
          names.push_back(contact + std::string(field));
        }
      }
    }
    for (const char* field :
         {"c1_c2_s", "c3_c4_s", "centro_desaparece_ut", "centro_reaparece_ut", "corpo_nota"}) {
      names.emplace_back(field);
    }
  }
  return names;
}

/// A number as the JSON writer prints it: the shortest text that reads
/// back the same double, null when it is not finite.
void appendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 64> text{};
  char* end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), value);
  out.append(text.data(), end);
}

/// One CSV row filled as eventFields gives the fields: each cell in its
/// header column (a nested object's fields under its name and "_"), texts
/// quoted when needed, true and false as sim and nao, none empty, numbers
/// as the JSON has them; fields the header has no column for are left out.
class CsvFields {
 public:
  explicit CsvFields(const std::vector<std::string>& names) : cells_(names.size()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      columns_.emplace(names[i], static_cast<int>(i));
    }
  }

  /// The row's fields from `fill`, written as one line.
  template <typename Fill>
  void row(std::ostream& out, const Fill& fill) {
    for (std::string& cell : cells_) {
      cell.clear();
    }
    call_ = 0;
    fill(*this);
    line_.clear();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (i > 0) {
        line_ += ',';
      }
      line_ += cells_[i];
    }
    line_ += '\n';
    out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  void value(const char* name, const std::string& text) {
    if (std::string* at = cellOf(name)) {
      *at = companion::csvField(text);
    }
  }
  void value(const char* name, const char* text) {
    if (std::string* at = cellOf(name)) {
      *at = companion::csvField(text);
    }
  }
  void value(const char* name, double number) {
    if (std::string* at = cellOf(name)) {
      at->clear();
      appendJsonNumber(*at, number);
    }
  }
  void value(const char* name, int number) {
    if (std::string* at = cellOf(name)) {
      *at = std::to_string(number);
    }
  }
  void value(const char* name, bool yes) {
    if (std::string* at = cellOf(name)) {
      *at = yes ? "sim" : "nao";
    }
  }
  void value(const char* name, std::nullptr_t) {
    if (std::string* at = cellOf(name)) {
      at->clear();
    }
  }
  template <typename Value>
  void value(const char* name, const std::optional<Value>& v) {
    if (v) {
      value(name, *v);
    } else {
      value(name, nullptr);
    }
  }
  /// A list has no columns.
  template <typename Fill>
  void list(const char*, std::size_t, const Fill&) {}
  template <typename Fill>
  void object(const char* name, const Fill& fill) {
    const char* outer = prefix_;
    prefix_ = name;
    fill(*this);
    prefix_ = outer;
  }

 private:
  /// The cell of the field `name` (under the current object), none when
  /// the header has no such column. The fields of one row come in the same
  /// order as those of the row before but where an event has others, so
  /// the column of the n-th field is kept with the names it was found for
  /// (the same texts, compared by address).
  std::string* cellOf(const char* name) {
    std::size_t n = call_++;
    if (n >= seen_.size()) {
      seen_.resize(n + 1);
    }
    Seen& s = seen_[n];
    if (s.prefix != prefix_ || s.name != name) {
      std::string full = prefix_ != nullptr ? std::string(prefix_) + "_" + name : name;
      auto found = columns_.find(full);
      s = {prefix_, name, found == columns_.end() ? -1 : found->second};
    }
    return s.column < 0 ? nullptr : &cells_[static_cast<std::size_t>(s.column)];
  }

  struct Seen {
    const char* prefix = nullptr;  // the object's name, null at the top
    const char* name = nullptr;    // the field's
    int column = -1;               // in the header, -1 for none
  };
  std::unordered_map<std::string, int> columns_;
  std::vector<std::string> cells_;
  std::vector<Seen> seen_;
  std::size_t call_ = 0;
  const char* prefix_ = nullptr;
  std::string line_;
};

class CsvWriter final : public EventWriter {
 public:
  explicit CsvWriter(std::ostream& out) : out_(out) {}

  void begin(const ReportContext& c) override {
    c_ = &c;
    names_ = csvNames(c);
    fields_.emplace(names_);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      out_ << (i ? "," : "") << names_[i];
    }
    out_ << "\n";
  }

  void event(OccultationEvent&& e) override {
    fields_->row(out_, [&](CsvFields& fields) { eventFields(fields, e, *c_); });
  }

  void end() override {}

 private:
  std::ostream& out_;
  const ReportContext* c_ = nullptr;
  std::vector<std::string> names_;
  std::optional<CsvFields> fields_;
};

/// A value's two-blank indented dump as it stands `depth` levels into the
/// document: every line after the first led by 2 * depth more blanks.
std::string nestedDump(const json& value, std::size_t depth) {
  std::string text = value.dump(2);
  std::string lead = "\n" + std::string(2 * depth, ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Line breaks inside JSON strings are escaped by dump(), so each raw one found here belongs to
  // the layout. At depth 2 an event's fields move from 2 blanks to 6.
  for (char ch : text) {
    if (ch == '\n') {
      out += lead;
    } else {
      out += ch;
    }
  }
  return out;
}

/// The JSON document written a piece at a time, the same bytes as the
/// whole object's two-blank dump: {"de", "ate", "eventos": [...], "resumo"}.
class JsonWriter final : public EventWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void begin(const ReportContext& c) override {
    c_ = &c;
    out_ << "{\n  \"de\": " << json(isoUt(c.fromJdUt)).dump()
         << ",\n  \"ate\": " << json(isoUt(c.toJdUt)).dump() << ",\n  \"eventos\": [";
  }

  void event(OccultationEvent&& e) override {
    out_ << (any_ ? ",\n    " : "\n    ") << nestedDump(eventJson(e, *c_), 2);
    any_ = true;
  }

  void end() override {
    out_ << (any_ ? "\n  ]" : "]");
    json summary;
    summary["mostradas"] = c_->summary.shown;
    summary["estrela_abaixo"] = c_->summary.starTooLow;
    summary["sol_acima"] = c_->summary.sunTooHigh;
    summary["fraca_demais"] = c_->summary.tooFaint;
    summary["sem_solucao"] = c_->unsolved;
    summary["texto"] = summaryLine(*c_);
    out_ << ",\n  \"resumo\": " << nestedDump(summary, 1) << "\n}\n";
  }

 private:
  std::ostream& out_;
  const ReportContext* c_ = nullptr;
  bool any_ = false;
};

class IcsWriter final : public EventWriter {
 public:
  explicit IcsWriter(std::ostream& out) : out_(out) {}

  void begin(const ReportContext& c) override {
    c_ = &c;
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//ocultacoes//ocultacoes-eventos " + c.version + "//PT");
    line("CALSCALE:GREGORIAN");
    line("METHOD:PUBLISH");
    // Taken once, so that all events of the file carry the same stamp.
    stamp_ = icsDateTime(c.stampJdUt);
  }

  void event(OccultationEvent&& e) override {
    const ReportContext& c = *c_;
    const EventPrediction& p = e.prediction;
    const companion::GeoSite* site = e.site;
    std::string start = icsDateTime(e.immersion.julianDayUt);
    std::string end = icsDateTime(e.emersion.julianDayUt, true);
    if (end <= start) {
      // A graze shorter than a second still needs an end after its start.
      end = icsDateTime(e.immersion.julianDayUt + 1.0 / 86400, true);
    }
    line("BEGIN:VEVENT");
    line("UID:" + icsUid(e.star, start, siteIndex(c, e), site));
    line("DTSTAMP:" + stamp_);
    line("DTSTART:" + start);
    line("DTEND:" + end);
    std::string summary = fmt::format("Ocultação de {} (mag {:.1f})", e.starLabel, e.magnitude);
    if (p.grazing) {
      summary += " - rasante";
    }
    line("SUMMARY:" + icsEscape(summary));
    std::string description;
    // A disc's four contacts, a star's two.
    std::vector<std::tuple<const char*, const ContactView*, const ContactPrediction*>> contacts;
    contacts.emplace_back(e.disc ? "C1" : "Imersão", &e.immersion, &p.immersion);
    if (e.disc && e.disc->second && e.disc->secondPrediction) {
      contacts.emplace_back("C2", &*e.disc->second, &*e.disc->secondPrediction);
    }
    if (e.disc && e.disc->third && e.disc->thirdPrediction) {
      contacts.emplace_back("C3", &*e.disc->third, &*e.disc->thirdPrediction);
    }
    contacts.emplace_back(e.disc ? "C4" : "Emersão", &e.emersion, &p.emersion);
    for (const auto& [name, v, cp] : contacts) {
      description += fmt::format("{} {} TU", name, isoUt(v->julianDayUt));
      if (std::string l = localTime(c, e, v->julianDayUt); !l.empty()) {
        description += " (" + readable(l) + " local)";
      }
      description += fmt::format(
          ", limbo {}, AP {:.1f}, AC {}, AA {:.1f} graus; estrela a {:.1f} graus, Lua a {:.1f} "
          "graus em az {:.0f}, Sol a {:.1f} graus; A {} B {} min/grau; {}\n",
          limbName(v->limb), v->positionAngle, cuspText(*cp), cp->axisAngle, v->starAltitude,
          cp->moonAltitude, std::fmod(rounded(cp->moonAzimuth), 360.0), v->sunAltitude,
          coefficientText(cp->coefficientA), coefficientText(cp->coefficientB), visibilityText(*v));
    }
    description +=
        fmt::format("Lua {:.0f}% iluminada, {}, elongação {:.0f} graus; m = {:.4f}; duração {}",
                    100 * e.illuminatedFraction, phaseName(e.phase), p.elongationDeg, e.m,
                    duration(e.durationSeconds));
    if (p.limit) {
      description += "; " + limitText(p);
    }
    for (const std::string& note : componentNotes(p)) {
      description += "; " + note;
    }
    description += fmt::format("; ΔT {:.1f} s", p.deltaTSeconds);
    line("DESCRIPTION:" + icsEscape(description));
    if (site) {
      line("LOCATION:" + icsEscape(siteText(*site)));
      line(fmt::format("GEO:{:.6f};{:.6f}", site->latitude, site->longitudeEast));
    }
    line("TRANSP:TRANSPARENT");
    if (c.alarmMinutes) {
      line("BEGIN:VALARM");
      line("ACTION:DISPLAY");
      line("DESCRIPTION:" + icsEscape(summary));
      line(fmt::format("TRIGGER:-PT{}M", *c.alarmMinutes));
      line("END:VALARM");
    }
    line("END:VEVENT");
  }

  void end() override { line("END:VCALENDAR"); }

 private:
  // Adds no line end of its own, so icsFold() must supply it. All output of this writer passes
  // through here, which keeps folding and line ends uniform.
  void line(const std::string& content) { out_ << icsFold(content); }

  std::ostream& out_;
  const ReportContext* c_ = nullptr;
  std::string stamp_;
};

/// Every event of a vector through a writer.
void writeAll(EventWriter& writer, const std::vector<OccultationEvent>& events,
              const ReportContext& c) {
  writer.begin(c);
  for (const OccultationEvent& e : events) {
    // The writers take events by move, so each one is copied first and the caller's vector stays
    // unchanged.
    writer.event(OccultationEvent(e));
  }
  writer.end();
}

}  // namespace

std::string deltaTRangeText(double lo, double hi) {
  // The rounded texts are compared, not the numbers: 69.21 and 69.24 both read 69.2 and give "69.2
  // s", while 69.14 and 69.26 give "69.1 a 69.3 s".
  std::string a = fmt::format("{:.1f}", lo);
  std::string b = fmt::format("{:.1f}", hi);
  return (a == b ? a : a + " a " + b) + " s";
}

// The writers made by these factories keep a reference to the stream, which must outlive them.
std::unique_ptr<EventWriter> tableWriter(std::ostream& out, int tasks) {
  return std::make_unique<TableWriter>(out, tasks, std::nullopt);
}
std::unique_ptr<EventWriter> csvWriter(std::ostream& out) {
  return std::make_unique<CsvWriter>(out);
}
std::unique_ptr<EventWriter> jsonWriter(std::ostream& out) {
  return std::make_unique<JsonWriter>(out);
}
std::unique_ptr<EventWriter> icsWriter(std::ostream& out) {
  return std::make_unique<IcsWriter>(out);
}

void writeTable(std::ostream& out, const std::vector<OccultationEvent>& events,
                const ReportContext& c, int tasks) {
  // The whole vector is at hand, so the ΔT range comes from the events themselves and the
  // context's deltaTRange is not used.
  TableWriter writer(out, tasks, deltaTText(events));
  writeAll(writer, events, c);
}

void writeCsv(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& c) {
  CsvWriter writer(out);
  writeAll(writer, events, c);
}

void writeJson(std::ostream& out, const std::vector<OccultationEvent>& events,
               const ReportContext& c) {
  JsonWriter writer(out);
  writeAll(writer, events, c);
}

void writeIcs(std::ostream& out, const std::vector<OccultationEvent>& events,
              const ReportContext& c) {
  IcsWriter writer(out);
  writeAll(writer, events, c);
}

}  // namespace ocultacoes::eventos
