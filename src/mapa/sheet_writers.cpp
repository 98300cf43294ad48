/*
 * Gathers a graze's sheet into one JSON tree and prints that tree as JSON, CSV, plain text or
 * HTML. sheetRecords comes first, and the writers read its result instead of the GrazeSheet, so
 * the rounding, the nulls for unknown values and the key names are settled once and the outputs
 * agree. The tree has the members folha, limite, estacoes and perfil, the last null without a
 * profile. Text and HTML share the heading lines, the column tables and the station sequences,
 * while CSV takes its columns from the keys it finds. A key renamed in a record must be renamed in
 * its readers too.
 */
#include "mapa/sheet_writers.hpp"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "companion/csv_reader.hpp"
#include "companion/json_number.hpp"
#include "companion/markup.hpp"

namespace ocultacoes::mapa {
namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so such a value becomes null, which the tables show as "-" and the
// CSV as an empty field.
json number(double value, int decimals) {
  if (!std::isfinite(value)) {
    return nullptr;
  }
  // The added 0.0 turns a negative zero left by rounding into plain zero: -0.04 to one decimal is
  // written 0.0, not -0.0.
  return companion::roundTo(value, decimals) + 0.0;
}

// Null for an unknown instant, text when the document has a day, else hours rounded to 1e-7. The
// finite test comes first so that utText is not given NaN.
json timeOf(const PathDocument& document, double ut) {
  if (!std::isfinite(ut)) {
    return nullptr;
  }
  if (document.day) {
    return utText(document, ut);
  }
  return companion::roundTo(ut, 7);
}

// Every row gets the same keys whatever is unknown in it, because unknown values become null
// instead of being left out. writeSheetCsv relies on this when it reads the keys from the first
// record only. A cusp of '?' counts as unknown.
json rowRecord(const PathDocument& document, const SheetRow& r) {
  return {{"latitude", number(r.latitude, 5)},
          {"longitude", number(r.longitude, 5)},
          {"latitude_gms", dmsText(r.latitude)},
          {"longitude_gms", dmsText(r.longitude)},
          {"ut", timeOf(document, r.ut)},
          {"alt_sol", number(r.sunAltitude, 1)},
          {"alt_lua", number(r.moonAltitude, 1)},
          {"az_lua", number(r.moonAzimuth, 1)},
          {"alt_estrela", number(r.starAltitude, 2)},
          {"tan_z", number(r.tanZ, 3)},
          {"ap", number(r.positionAngle, 2)},
          {"aa", number(r.axisAngle, 2)},
          {"watts", number(r.wattsAngle, 2)},
          {"ac", number(r.cuspAngle, 2)},
          {"ac_corno", r.cusp == '?' ? json(nullptr) : json(std::string(1, r.cusp))},
          {"desvio_100m_m", number(r.shift100m, 1)}};
}

// A station's times come from the result only where hasContacts or hasMaximum says they were
// found; otherwise they are null, and the fields behind them are not read.
json stationRecord(const PathDocument& document, const SheetStation& s) {
  const MapSite& m = s.site;
  const companion::SiteResult& r = m.result;
  json side = nullptr;
  // Without a finite distance to the limit there is no side to name, so lado stays null together
  // with distancia_limite_km.
  if (std::isfinite(m.limitDistanceKm)) {
    side = std::string(sideName(m));
  }
  return {{"nome", utf8Text(m.site.name)},
          {"latitude", number(m.site.latitude, 5)},
          {"longitude", number(m.site.longitudeEast, 5)},
          {"altitude_m", m.site.heightMetres},
          {"zona", zoneName(m.zone)},
          {"lado", side},
          {"distancia_limite_km", number(m.limitDistanceKm, 3)},
          {"imersao", r.hasContacts ? timeOf(document, r.local.immersion.ut) : json(nullptr)},
          {"emersao", r.hasContacts ? timeOf(document, r.local.emersion.ut) : json(nullptr)},
          {"maxima", r.hasMaximum ? timeOf(document, r.local.maximum.ut) : json(nullptr)},
          {"aproximacao_arcsec", number(s.closestArcsec, 3)},
          {"aproximacao_m", number(s.closestMetres, 0)}};
}

json profileRecord(const PathDocument& document, const GrazeProfile& g) {
  json samples = json::array();
  // The profile's vectors run in parallel and ut sets the count, so smoothKm, limbKm,
  // positionAngleDeg and sunlit must be at least as long.
  for (std::size_t k = 0; k < g.ut.size(); ++k) {
    samples.push_back({{"ut", timeOf(document, g.ut[k])},
                       {"km_limbo_liso", number(g.smoothKm[k], 3)},
                       {"km_limbo_real", number(g.limbKm[k], 3)},
                       {"ap", number(g.positionAngleDeg[k], 3)},
                       {"iluminado", static_cast<bool>(g.sunlit[k])}});
  }
  json sequences = json::array();
  // Events stay nested under their station, in their given order. A station without any keeps an
  // empty list, which sequenceLines turns into a phrase.
  for (const GrazeStation& s : g.stations) {
    json events = json::array();
    for (const GrazeEvent& e : s.events) {
      events.push_back({{"tipo", std::string(1, e.kind)}, {"ut", timeOf(document, e.ut)}});
    }
    sequences.push_back({{"nome", utf8Text(s.name)},
                         {"km_norte", number(s.northKm, 3)},
                         {"no_perfil", s.withinProfile},
                         {"eventos", events}});
  }
  json bands = json::array();
  // bandEvents sets the count here and bandNorthKm must match it. Bands with zero events are kept.
  for (std::size_t b = 0; b < g.bandEvents.size(); ++b) {
    bands.push_back({{"km_norte", number(g.bandNorthKm[b], 3)}, {"eventos", g.bandEvents[b]}});
  }
  return {{"limite", g.signM > 0 ? "norte" : "sul"},
          {"latitude", number(g.latitudeDeg, 5)},
          {"longitude", number(g.longitudeEastDeg, 5)},
          {"ut_meio", timeOf(document, g.centreUt)},
          {"ap_limbo_iluminado", number(g.brightLimbAngleDeg, 3)},
          {"faixa_km", g.bandKm},
          {"amostras", samples},
          {"sequencias", sequences},
          {"histograma", bands}};
}

// The text of a record's value as the tables show it.
std::string cell(const json& value) {
  // Null is tested first, and strings are taken out with get because dump would put quotes around
  // them. Integers and booleans reach dump at the end.
  if (value.is_null()) {
    return "-";
  }
  if (value.is_string()) {
    return value.get<std::string>();
  }
  if (value.is_number_float()) {
    // {:g} keeps six significant digits, so -22.90683 would show as -22.9068. Columns that need
    // their decimals, such as the coordinates, use fixed instead.
    return fmt::format("{:g}", value.get<double>());
  }
  return value.dump();
}

// A value with a fixed number of decimals, "-" when null.
std::string fixed(const json& value, int decimals) {
  // Anything but a number gives "-", so a null needs no test in the column functions. Integers are
  // accepted and padded with zeros.
  if (!value.is_number()) {
    return "-";
  }
  return fmt::format("{:.{}f}", value.get<double>(), decimals);
}

// The time of day of an ISO UT ("22:37:31"); the text itself otherwise.
std::string clock(const json& value) {
  // Without a date the value is a number of hours and has no 'T', so it comes back as cell wrote
  // it; a null comes back as "-".
  std::string text = cell(value);
  std::size_t at = text.find('T');
  if (at == std::string::npos) {
    return text;
  }
  text = text.substr(at + 1);
  // The fraction is cut, not rounded, and the closing Z goes with it: T22:37:31.9Z gives 22:37:31.
  std::size_t dot = text.find('.');
  return dot == std::string::npos ? text : text.substr(0, dot);
}

// The text in capitals (ASCII letters).
std::string upperAscii(std::string text) {
  for (char& c : text) {
    // toupper is undefined for a negative value, which is what a byte of an accented letter can be
    // in a signed char, hence the cast to unsigned char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// A graze is on one of the two limits, so whatever is not Northern is named "sul".
std::string limitName(LineKind limit) {
  return limit == LineKind::Northern ? "norte" : "sul";
}

// The heading as lines of text, shared by the printed and the HTML sheet.
std::vector<std::string> headingLines(const json& f) {
  // Five lines are always there: star, magnitude, date, warnings and the conditions of the line.
  // The middle of the graze adds two and the visibility one, for eight at most.
  std::vector<std::string> lines;
  const json& star = f["estrela"];
  std::string starLine = "Estrela: " + cell(star["nome"]);
  if (star["identificadores"].is_string() && !star["identificadores"].get<std::string>().empty()) {
    starLine += " (" + star["identificadores"].get<std::string>() + ")";
  }
  lines.push_back(starLine);
  std::string data = "Magnitude: " + fixed(star["magnitude"], 1);
  if (star["espectro"].is_string()) {
    data += "; espectro " + star["espectro"].get<std::string>();
  }
  if (star["dupla"].is_string()) {
    data += "; dupla: " + star["dupla"].get<std::string>();
  }
  lines.push_back(data);
  std::string moon = "Data: " + cell(f["data"]) + "   Limite " + cell(f["limite"]);
  // The phase is null only when the fraction is, so inside this test it is a string. A fraction of
  // 0.437 while waxing reads "+44 %".
  if (f["fracao_iluminada"].is_number()) {
    moon += fmt::format("   Lua iluminada: {}{:.0f} % ({})", f["fase"] == "crescente" ? "+" : "−",
                        f["fracao_iluminada"].get<double>() * 100, cell(f["fase"]));
  }
  lines.push_back(moon);
  const json& mid = f["meio"];
  // The middle is null when the heading has none, and both lines that depend on it are then left
  // out.
  if (mid.is_object()) {
    lines.push_back(fmt::format("Meio da rasante: {} TU em {} {}; estrela a {}° de altitude",
                                clock(mid["ut"]), fixed(mid["latitude"], 5),
                                fixed(mid["longitude"], 5), fixed(mid["alt_estrela"], 1)));
    std::string limb = "AC " + fixed(mid["ac"], 1) + "°";
    // The limb's name stands only beside a cusp letter; without one the line gives the angle
    // alone.
    if (mid["ac_corno"].is_string()) {
      limb +=
          " do corno " + mid["ac_corno"].get<std::string>() + ", no limbo " + cell(f["limbo_meio"]);
    }
    lines.push_back(limb + "; Lua a " + fixed(mid["alt_lua"], 1) + "° de altitude, azimute " +
                    fixed(mid["az_lua"], 1) + "°; Sol a " + fixed(mid["alt_sol"], 1) + "°");
  }
  if (f["visibilidade"].is_object()) {
    const json& v = f["visibilidade"];
    lines.push_back(fmt::format(
        "Visibilidade com {} mm: limite V {} no ponto da rasante, folga {} (código {} de 0 a 9)",
        cell(v["abertura_mm"]), fixed(v["mag_limite"], 1), fixed(v["folga"], 1),
        cell(v["visibilidade"])));
  }
  std::string warnings;
  for (const json& w : f["avisos"]) {
    warnings += (warnings.empty() ? "" : "; ") + w.get<std::string>();
  }
  // writeSheetHtml compares the finished line with "Avisos: nenhum" to decide on the warning
  // style, so both texts must change together.
  lines.push_back("Avisos: " + (warnings.empty() ? std::string("nenhum") : warnings));
  lines.push_back(
      fmt::format("Linha para observador a {} m; passo de {}° em {}; WGS 84, "
                  "longitudes positivas a leste",
                  cell(f["altitude_m"]), cell(f["passo_graus"]), cell(f["passo_em"])));
  return lines;
}

// A column is a heading and a plain function from a record to its text. A function pointer cannot
// hold captures, so the text depends on the record alone.
struct Column {
  std::string heading;
  std::string (*text)(const json& row);
};

// The list is built at the first call and the same object is returned from then on, so callers may
// hold the reference.
const std::vector<Column>& limitColumns() {
  static const std::vector<Column> columns = {
      {"Latitude", [](const json& r) { return fixed(r["latitude"], 5); }},
      {"Longitude", [](const json& r) { return fixed(r["longitude"], 5); }},
      {"Lat. g m s", [](const json& r) { return cell(r["latitude_gms"]); }},
      {"Lon. g m s", [](const json& r) { return cell(r["longitude_gms"]); }},
      {"TU", [](const json& r) { return clock(r["ut"]); }},
      {"Sol", [](const json& r) { return fixed(r["alt_sol"], 0); }},
      {"Lua", [](const json& r) { return fixed(r["alt_lua"], 0); }},
      {"Az", [](const json& r) { return fixed(r["az_lua"], 0); }},
      {"tg z", [](const json& r) { return fixed(r["tan_z"], 2); }},
      {"AP", [](const json& r) { return fixed(r["ap"], 1); }},
      {"AA", [](const json& r) { return fixed(r["aa"], 1); }},
      {"Watts", [](const json& r) { return fixed(r["watts"], 1); }},
      {"AC",
       [](const json& r) {
         // The cusp letter follows the angle without a space, as in 12.3N, and is dropped when
         // unknown.
         return fixed(r["ac"], 1) +
                (r["ac_corno"].is_string() ? r["ac_corno"].get<std::string>() : std::string());
       }},
      {"100m", [](const json& r) { return fixed(r["desvio_100m_m"], 0); }},
  };
  return columns;
}

// The name must stay the first column: both the text and the HTML table align that one to the
// left.
const std::vector<Column>& stationColumns() {
  static const std::vector<Column> columns = {
      {"Estação", [](const json& s) { return cell(s["nome"]); }},
      {"Latitude", [](const json& s) { return fixed(s["latitude"], 5); }},
      {"Longitude", [](const json& s) { return fixed(s["longitude"], 5); }},
      {"km lim.", [](const json& s) { return fixed(s["distancia_limite_km"], 3); }},
      {"Lado", [](const json& s) { return cell(s["lado"]); }},
      {"D", [](const json& s) { return s["imersao"].is_null() ? "-" : clock(s["imersao"]); }},
      {"R", [](const json& s) { return s["emersao"].is_null() ? "-" : clock(s["emersao"]); }},
      {"Máx.", [](const json& s) { return clock(s["maxima"]); }},
      {"Aprox. ″", [](const json& s) { return fixed(s["aproximacao_arcsec"], 2); }},
      {"Aprox. m", [](const json& s) { return fixed(s["aproximacao_m"], 0); }},
  };
  return columns;
}

// The time of day of an ISO UT to its tenths of a second ("05:17:35.2").
std::string clockTenths(const json& value) {
  // Unlike clock this keeps the fraction just as the record has it: T05:17:35.2Z gives 05:17:35.2.
  // The tenths therefore come from the way the time was written, not from here.
  std::string text = cell(value);
  std::size_t at = text.find('T');
  if (at == std::string::npos) {
    return text;
  }
  text = text.substr(at + 1);
  if (!text.empty() && text.back() == 'Z') {
    text.pop_back();
  }
  return text;
}

constexpr const char* kSequenceHeading =
    "Sequência prevista em cada estação (D: desaparecimento, R: reaparecimento, TU)";

// Each station of the profile's sequences as pieces of its line: the name
// with its offset, then each event ("D 05:17:52.1"), or what stands in
// their place.
std::vector<std::vector<std::string>> sequenceLines(const json& profile) {
  // Each line is left in pieces because the two sheets join them differently: the text breaks
  // between pieces at its width, the HTML puts them in one paragraph.
  std::vector<std::vector<std::string>> lines;
  for (const json& s : profile["sequencias"]) {
    // The sign is always shown, so 0.25 km north of the limit reads "+0.250 km" and a point to the
    // south has its minus. The first piece exists even without events, so front() is valid for the
    // caller.
    std::vector<std::string> line = {fmt::format(
        "{} ({} km):", cell(s["nome"]),
        s["km_norte"].is_number() ? fmt::format("{:+.3f}", s["km_norte"].get<double>()) : "-")};
    // This test comes before the one for an empty list, so that a station the profile does not
    // reach is not said to have no events.
    if (!s["no_perfil"].get<bool>()) {
      line.emplace_back("além do alcance do perfil (D e R na tabela das estações)");
    } else if (s["eventos"].empty()) {
      line.emplace_back("nenhum evento");
    }
    for (const json& e : s["eventos"]) {
      line.push_back(cell(e["tipo"]) + " " + clockTenths(e["ut"]));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// These columns serve the text sheet only; the HTML shows the profile as a picture.
const std::vector<Column>& profileColumns() {
  static const std::vector<Column> columns = {
      {"TU", [](const json& r) { return clockTenths(r["ut"]); }},
      {"Liso km", [](const json& r) { return fixed(r["km_limbo_liso"], 3); }},
      {"Real km", [](const json& r) { return fixed(r["km_limbo_real"], 3); }},
      {"AP", [](const json& r) { return fixed(r["ap"], 2); }},
      {"Limbo",
       [](const json& r) {
         return std::string(r["iluminado"].get<bool>() ? "iluminado" : "escuro");
       }},
  };
  return columns;
}

using companion::utf8Width;

// The printed sheet's width, characters.
constexpr std::size_t kTextWidth = 100;

// Measures every cell, drops a column if the table is too wide, then prints. The columns come by
// value because the list given is a shared static one and a column may be erased from it.
void writeTextTable(std::ostream& out, std::vector<Column> columns, const json& records,
                    bool nameFirst) {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::size_t> widths;
  widths.reserve(columns.size());
  for (const Column& c : columns) {
    // Widths count characters, not bytes: "Estação" takes nine bytes for seven characters, and
    // padding by bytes would push its column out of line.
    widths.push_back(utf8Width(c.heading));
  }
  for (const json& r : records) {
    std::vector<std::string> line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      line.push_back(columns[i].text(r));
      widths[i] = std::max(widths[i], utf8Width(line.back()));
    }
    cells.push_back(std::move(line));
  }
  // Too wide (longitudes past 100 degrees, a low star): tg z goes, the
  // shift for 100 m (100 tg z) stays.
  std::size_t total = columns.size() - 1;
  // The total is the columns plus one space between neighbours: widths 5, 7 and 6 give 2 + 18 =
  // 20.
  for (std::size_t w : widths) {
    total += w;
  }
  for (std::size_t i = 0; i < columns.size() && total > kTextWidth; ++i) {
    // The column goes from the headings, the widths and every row together, so that index i means
    // the same in all three, and the total loses its width and its space. A wide table without
    // this heading is printed as it is.
    if (columns[i].heading == "tg z") {
      total -= widths[i] + 1;
      columns.erase(columns.begin() + static_cast<long>(i));
      widths.erase(widths.begin() + static_cast<long>(i));
      for (std::vector<std::string>& line : cells) {
        line.erase(line.begin() + static_cast<long>(i));
      }
    }
  }
  auto writeLine = [&](const std::vector<std::string>& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The first column (a name) to the left, numbers to the right.
      std::string pad(widths[i] - utf8Width(line[i]), ' ');
      // Padding goes after the text in a left column and before it in a right one; nameFirst is
      // set for the stations only.
      bool left = i == 0 && nameFirst;
      // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on
      // a literal + std::string.
      if (i > 0) {
        text += ' ';
      }
      text += left ? line[i] : pad;
      text += left ? pad : line[i];
    }
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    out << text << "\n";
  };
  std::vector<std::string> headings;
  for (const Column& c : columns) {
    headings.push_back(c.heading);
  }
  // The headings are collected after the column is dropped, so they match the cells that remain.
  writeLine(headings);
  for (const std::vector<std::string>& line : cells) {
    writeLine(line);
  }
}

}  // namespace

// sheet.document must point to a document, as it is used at once; profile may be null. The tree
// holds copies of what it takes, so the writers can run after the sheet is gone.
json sheetRecords(const GrazeSheet& sheet, const GrazeProfile* profile) {
  const PathDocument& document = *sheet.document;
  const SheetHeading& h = sheet.heading;
  json star = {
      {"nome", utf8Text(h.star.name)},
      {"identificadores",
       h.star.identifiers.empty() ? json(nullptr) : json(utf8Text(h.star.identifiers))},
      {"magnitude", number(h.star.magnitude, 2)},
      {"espectro", h.star.spectralType.empty() ? json(nullptr) : json(h.star.spectralType)},
      {"dupla", h.star.doubleStar.empty() ? json(nullptr) : json(h.star.doubleStar)}};
  json mid = h.mid ? rowRecord(document, *h.mid) : json(nullptr);
  json limb = nullptr;
  // A negative cusp angle means the sunlit limb; zero and above count as dark. An unknown angle
  // leaves null.
  if (h.mid && std::isfinite(h.mid->cuspAngle)) {
    limb = h.mid->cuspAngle < 0 ? "iluminado" : "escuro";
  }
  json warnings = json::array();
  for (const std::string& w : h.warnings) {
    warnings.push_back(w);
  }
  json visibility = nullptr;
  // Null unless a visibility was worked out; headingLines then leaves out its line.
  if (h.visibility) {
    visibility = json{{"abertura_mm", sheet.options.apertureMm},
                      {"mag_limite", number(h.visibility->limitingMagnitude, 1)},
                      {"folga", number(h.visibility->margin, 1)},
                      {"visibilidade", h.visibility->code}};
  }
  // The phase is tied to a finite sunlit fraction, because waxing alone would name a phase even
  // when nothing is known of the Moon's light.
  json heading = {
      {"titulo", utf8Text(document.title)},
      {"estrela", star},
      {"data", document.day ? json(companion::formatIsoDate(*document.day)) : json(nullptr)},
      {"limite", limitName(h.limit)},
      {"fracao_iluminada", number(h.sunlitFraction, 3)},
      {"fase", std::isfinite(h.sunlitFraction) ? json(h.waxing ? "crescente" : "minguante")
                                               : json(nullptr)},
      {"meio", mid},
      {"limbo_meio", limb},
      {"visibilidade", visibility},
      {"avisos", warnings},
      {"altitude_m", sheet.options.heightMetres},
      {"passo_graus", sheet.options.stepDeg},
      {"passo_em", sheet.options.stepIn == SheetStep::Latitude ? "latitude" : "longitude"}};
  // Rows and stations keep the sheet's order, and an empty list stays an empty array, so the
  // writers can loop over it or test empty() without a null check.
  json rows = json::array();
  for (const SheetRow& r : sheet.rows) {
    rows.push_back(rowRecord(document, r));
  }
  json stations = json::array();
  for (const SheetStation& s : sheet.stations) {
    stations.push_back(stationRecord(document, s));
  }
  return {{"folha", heading},
          {"limite", rows},
          {"estacoes", stations},
          {"perfil", profile != nullptr ? profileRecord(document, *profile) : json(nullptr)}};
}

void writeSheetJson(std::ostream& out, const json& records) {
  // Indented by one space per level. Bytes that are not valid UTF-8 are replaced, where the
  // default handler would throw.
  out << records.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
}

void writeSheetCsv(std::ostream& out, const json& records) {
  std::vector<std::string> keys;
  // Collects the union of the keys in the order first met, so kinds of record that share a key
  // share its column. After the limit's rows, the samples add only iluminado, km_limbo_liso and
  // km_limbo_real, as ap and ut are already there. Within a record the keys come in alphabetical
  // order, the order of the library's default object.
  auto addKeys = [&](const json& list) {
    for (const json& r : list) {
      for (const auto& item : r.items()) {
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
          keys.push_back(item.key());
        }
      }
      // One record is enough, since all records of a kind are built with the same keys; an empty
      // list adds none.
      break;
    }
  };
  // The profile's records, flat: its samples, each station's events with
  // the station's name and offset, the histogram's bands.
  json samples = json::array(), events = json::array(), bands = json::array();
  if (records["perfil"].is_object()) {
    const json& p = records["perfil"];
    samples = p["amostras"];
    bands = p["histograma"];
    for (const json& s : p["sequencias"]) {
      // The station's name and offset are repeated on each event. A station without events gives
      // no row of this kind.
      for (const json& e : s["eventos"]) {
        events.push_back({{"nome", s["nome"]},
                          {"km_norte", s["km_norte"]},
                          {"tipo", e["tipo"]},
                          {"ut", e["ut"]}});
      }
    }
  }
  // The order of these calls fixes the order of the columns, and so the header that readers of the
  // CSV see.
  addKeys(records["limite"]);
  addKeys(records["estacoes"]);
  addKeys(samples);
  addKeys(events);
  addKeys(bands);
  // With no record of any kind the keys of a blank row still give a header, so the output is never
  // just "registro".
  if (keys.empty()) {
    addKeys(json::array({rowRecord(PathDocument{}, SheetRow{})}));
  }
  std::string header = "registro";
  for (const std::string& k : keys) {
    header += "," + k;
  }
  out << header << "\n";
  // A key that is missing or null still gets its comma, so each line has as many fields as the
  // header.
  auto writeRecords = [&](const json& list, const char* kind) {
    for (const json& r : list) {
      std::string line = kind;
      for (const std::string& k : keys) {
        line += ",";
        // Numbers as JSON writes them (the shortest text that reads back
        // the same): "{:g}" would keep 6 digits, a latitude's 5 decimals cut.
        if (r.contains(k) && r[k].is_number()) {
          line += r[k].dump();
        } else if (r.contains(k) && !r[k].is_null()) {
          // Text and booleans arrive here; csvField has the last word on text that contains a
          // comma or a quote.
          line += companion::csvField(cell(r[k]));
        }
      }
      out << line << "\n";
    }
  };
  writeRecords(records["limite"], "limite");
  writeRecords(records["estacoes"], "estacao");
  writeRecords(samples, "perfil");
  writeRecords(events, "evento");
  writeRecords(bands, "faixa");
}

void writeSheetText(std::ostream& out, const json& records) {
  const json& f = records["folha"];
  out << "FOLHA DE EXPEDIÇÃO: RASANTE, LIMITE " << upperAscii(cell(f["limite"])) << "\n";
  out << cell(f["titulo"]) << "\n";
  for (const std::string& line : headingLines(f)) {
    out << line << "\n";
  }
  out << "\nLinha limite (Sol: altitude; Lua, Az: altitude e azimute da Lua; z: distância "
         "zenital da estrela;\nAC > 0 no limbo escuro; Watts = AA + 0,2°; 100m: desvio da linha, "
         "metros, para 100 m a mais de\naltitude, na direção do azimute da Lua)\n";
  // A phrase takes the table's place when there are no rows, so the sheet does not show headings
  // over nothing.
  if (records["limite"].empty()) {
    out << "(nenhum ponto do limite com a estrela acima da altitude mínima na região)\n";
  } else {
    writeTextTable(out, limitColumns(), records["limite"], false);
  }
  if (!records["estacoes"].empty()) {
    out << "\nEstações (km lim.: distância ao limite, > 0 dentro da sombra; fora dela, a "
           "máxima aproximação\nda estrela ao limbo em segundos de arco e a distância ao "
           "limite em metros)\n";
    writeTextTable(out, stationColumns(), records["estacoes"], true);
  }
  const json& p = records["perfil"];
  // Everything below needs the profile, so the sheet ends here without one.
  if (!p.is_object()) {
    return;
  }
  out << fmt::format(
      "\nPerfil do limbo ao longo do limite {} em {} {}, meio às {} TU\n(km ao norte do "
      "limite liso; Liso: o limbo liso, Real: o limbo real; uma amostra em {}:\no CSV e o JSON "
      "trazem todas)\n",
      cell(p["limite"]), fixed(p["latitude"], 5), fixed(p["longitude"], 5),
      clockTenths(p["ut_meio"]), kTextProfileStride);
  json shown = json::array();
  const json& samples = p["amostras"];
  // Takes samples 0, kTextProfileStride, twice that and so on, so the last sample shows only if
  // the stride lands on it.
  for (std::size_t k = 0; k < samples.size(); k += kTextProfileStride) {
    shown.push_back(samples[k]);
  }
  writeTextTable(out, profileColumns(), shown, false);
  out << "\n" << kSequenceHeading << "\n";
  for (const std::vector<std::string>& station : sequenceLines(p)) {
    // The station and its events, wrapped at the sheet's width.
    std::string line = station.front();
    for (std::size_t i = 1; i < station.size(); ++i) {
      std::string item = " " + station[i];
      // A line may reach exactly kTextWidth. The next piece then starts a new line, where three
      // spaces and its own leading one make an indent of four. A piece is never split.
      if (utf8Width(line) + utf8Width(item) > kTextWidth) {
        out << line << "\n";
        line = "   ";
      }
      line += item;
    }
    out << line << "\n";
  }
  std::string band = fmt::format("{:.1f}", p["faixa_km"].get<double>());
  // The caption is Portuguese prose, so its decimal point becomes a comma; the figures in the
  // tables keep the point.
  std::replace(band.begin(), band.end(), '.', ',');
  // The bands the graze decides: from 3 km below the real limb's highest
  // point (further in, a station sees the ordinary D and R).
  double top = -1e300;
  // All samples are searched, not only those printed above, or the highest point could be missed.
  // If none has a real limb, top stays at -1e300 and every band is shown.
  for (const json& sample : samples) {
    if (sample["km_limbo_real"].is_number()) {
      top = std::max(top, sample["km_limbo_real"].get<double>());
    }
  }
  out << "\nEventos por faixa de " << band
      << " km (quantos D e R vê uma estação no centro da faixa; de 3 km abaixo\ndo ponto mais "
         "alto do limbo real para o norte: o CSV e o JSON trazem todas)\n";
  out << "km norte Eventos\n";
  for (const json& b : p["histograma"]) {
    // With the highest point at +1.25 km, bands centred south of -1.75 km are skipped.
    if (b["km_norte"].get<double>() < top - 3) {
      continue;
    }
    int events = b["eventos"].get<int>();
    // The bar stops at 80 signs while the count stays exact, so the longest line has 8 + 1 + 7 + 1
    // + 80 = 97 characters, inside the sheet's 100. A band with no events gets no trailing space.
    out << fmt::format("{:+8.2f} {:7d}{}{}\n", b["km_norte"].get<double>(), events,
                       events > 0 ? " " : "",
                       std::string(static_cast<std::size_t>(std::min(events, 80)), '#'));
  }
}

// Writes one page with its style inside, laid out for A4 print. The histogram and the table of
// samples are not in it.
void writeSheetHtml(std::ostream& out, const json& records, const std::string& profileSvg) {
  const json& f = records["folha"];
  using companion::xmlEscape;
  // The text is a fmt format string, so each brace of the style sheet is doubled to come out as
  // one.
  fmt::print(
      out,
      "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">\n"
      "<title>{}</title>\n<style>\n"
      "@page {{ size: A4; margin: 12mm; }}\n"
      "body {{ font-family: DejaVu Sans, Liberation Sans, Arial, sans-serif; font-size: 9pt; "
      "color: #000; margin: 0; }}\n"
      "h1 {{ font-size: 13pt; margin: 0 0 4pt; }} h2 {{ font-size: 11pt; margin: 10pt 0 3pt; }}\n"
      "p {{ margin: 1pt 0; }} .aviso {{ color: #a00; font-weight: bold; }}\n"
      "table {{ border-collapse: collapse; width: 100%; table-layout: auto; }}\n"
      "th, td {{ border: 0.5pt solid #888; padding: 1pt 2pt; text-align: right; "
      "white-space: nowrap; font-size: 7.5pt; }}\n"
      "th {{ background: #eee; }} td.nome {{ text-align: left; }}\n"
      "thead {{ display: table-header-group; }} tr {{ page-break-inside: avoid; }}\n"
      "</style></head><body>\n",
      xmlEscape(cell(f["titulo"])));
  fmt::print(out, "<h1>Folha de expedição: rasante, limite {}</h1>\n<p>{}</p>\n",
             xmlEscape(cell(f["limite"])), xmlEscape(cell(f["titulo"])));
  for (const std::string& line : headingLines(f)) {
    // The heading lines are plain text, so a warning is known by its prefix, and the line that
    // says there is none is excluded.
    bool warning = line.rfind("Avisos: ", 0) == 0 && line != "Avisos: nenhum";
    fmt::print(out, "<p{}>{}</p>\n", warning ? " class=\"aviso\"" : "", xmlEscape(line));
  }
  auto table = [&](const std::vector<Column>& columns, const json& list, const char* id) {
    fmt::print(out, "<table id=\"{}\"><thead><tr>", id);
    for (const Column& c : columns) {
      fmt::print(out, "<th>{}</th>", xmlEscape(c.heading));
    }
    out << "</tr></thead><tbody>\n";
    for (const json& r : list) {
      out << "<tr>";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // The stations' table is recognised by the address of its column list, so it must be
        // passed as stationColumns() itself; a copy would lose the left alignment of the names.
        bool name = i == 0 && &columns == &stationColumns();
        fmt::print(out, "<td{}>{}</td>", name ? " class=\"nome\"" : "",
                   xmlEscape(columns[i].text(r)));
      }
      out << "</tr>\n";
    }
    out << "</tbody></table>\n";
  };
  out << "<h2>Linha limite</h2>\n<p>AC &gt; 0 no limbo escuro; 100m: desvio da linha (m) para "
         "100 m a mais de altitude, na direção do azimute da Lua; Watts = AA + 0,2°.</p>\n";
  table(limitColumns(), records["limite"], "limite");
  if (!records["estacoes"].empty()) {
    out << "<h2>Estações</h2>\n<p>km lim.: distância ao limite, &gt; 0 dentro da sombra; fora "
           "dela, a máxima aproximação da estrela ao limbo em segundos de arco e a distância ao "
           "limite em metros.</p>\n";
    table(stationColumns(), records["estacoes"], "estacoes");
  }
  if (!profileSvg.empty()) {
    out << "<h2>Perfil do limbo</h2>\n<div class=\"perfil\" style=\"page-break-inside: "
           "avoid;\">\n";
    // The picture goes in as markup, unescaped, so profileSvg has to be a well-formed element
    // ready for the page.
    out << profileSvg << "</div>\n";
  }
  // This depends on the records and the picture on the argument, so either can appear without the
  // other.
  if (records["perfil"].is_object()) {
    fmt::print(out, "<h2>{}</h2>\n", xmlEscape(kSequenceHeading));
    for (const std::vector<std::string>& station : sequenceLines(records["perfil"])) {
      std::string line;
      for (const std::string& piece : station) {
        // The pieces are joined by spaces and the browser breaks the line, so the wrapping of the
        // text sheet is not needed here.
        line += (line.empty() ? "" : " ") + piece;
      }
      fmt::print(out, "<p class=\"sequencia\">{}</p>\n", xmlEscape(line));
    }
  }
  out << "</body></html>\n";
}

}  // namespace ocultacoes::mapa
