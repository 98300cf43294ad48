/*
 * Turns CSV text into checked observations. The first record fixes which field holds each known
 * column, and the records after it are parsed against that map into either a timing or a reason. A
 * bad header or a bad sites table therefore stops the reading by throwing, while a bad row is only
 * reported and the next one can still be read. The sites table is loaded beforehand and must
 * outlive the reader, which keeps just a pointer to it.
 */
#include "reducao/timings.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <string_view>

#include "companion/cli.hpp"
#include "companion/iso_time.hpp"
#include "companion/sites_csv.hpp"
#include "elements/text_fields.hpp"

namespace ocultacoes::reducao {

namespace {

using companion::Failure;

/// The header names of each column, as companion::headerKey gives them,
/// in the order of TimingsReader::Column.
const std::array<std::vector<std::string_view>, TimingsReader::kColumns> kNames = {{
    {"nome", "nome_local", "estacao"},
    {"latitude", "lat"},
    {"longitude", "lon", "long"},
    {"altitude", "alt", "altitude_m", "altura"},
    {"local", "sitio"},
    {"ut", "tu", "utc", "instante"},
    {"fenomeno", "fen"},
    {"estrela", "star"},
    {"ar", "ra"},
    {"dec", "de"},
    {"metodo"},
    {"equacao_pessoal_s", "equacao_pessoal"},
    {"exatidao_s", "exatidao"},
    {"observador", "observer"},
}};

// Matched after lowercasing only, with accents kept: "Video" is accepted, "vídeo" is not.
const char* const kMethods[] = {"visual", "video", "fotoeletrico"};

/// A number of seconds typed in a row: a finite number within a day.
std::optional<double> seconds(const std::string& text) {
  std::optional<double> value = parseFiniteNumber(text);
  // 86400 itself passes; a larger magnitude of either sign gives no value, which the caller
  // reports as an invalid field.
  if (value && std::abs(*value) > 86400) return std::nullopt;
  return value;
}

}  // namespace

SiteTable readSiteTable(const std::string& path) {
  companion::SitesCsvReader reader = companion::SitesCsvReader::open(path);
  SiteTable table;
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
    if (!row->site) {
      throw Failure(companion::lineMessage(reader.label(), row->line, row->error));
    }
    // Copied before the row's site is moved into the table: emplace may consume its argument even
    // when the key already exists, and the message for a repeated name still needs the text.
    std::string name = row->site->name;
    if (!table.emplace(name, std::move(*row->site)).second) {
      throw Failure(companion::lineMessage(
          reader.label(), row->line, "local repetido \"" + companion::printableText(name) + "\""));
    }
  }
  return table;
}

TimingsReader TimingsReader::open(const std::string& path, const SiteTable* sites) {
  if (path == "-") return TimingsReader(std::cin, "(entrada)", sites);
  auto file = std::make_unique<std::ifstream>(companion::openInputFile(path));
  TimingsReader reader(*file, path, sites);
  // The record reader was built on *file. Moving the pointer leaves the stream at the same heap
  // address, so the reader can take ownership without disturbing it.
  reader.file_ = std::move(file);
  return reader;
}

TimingsReader::TimingsReader(std::istream& in, std::string label, const SiteTable* sites)
    : records_(in, std::move(label)), sites_(sites), column_(kColumns, -1) {}

void TimingsReader::readHeader(const companion::CsvRecordReader::Record& record) {
  const auto refuse = [&](const std::string& why) {
    throw Failure(
        companion::lineMessage(records_.label(), record.line,
                               "cabeçalho não entendido: " + companion::printableText(why)));
  };
  if (!record.error.empty()) refuse(record.error);
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const std::string key = companion::headerKey(record.fields[i]);
    // A blank heading maps to no column, yet its field still counts in fieldCount_, so rows may
    // fill it without being refused as too long.
    if (key.empty()) continue;
    int found = -1;
    for (int c = 0; c < kColumns && found < 0; ++c) {
      if (std::find(kNames[c].begin(), kNames[c].end(), key) != kNames[c].end()) found = c;
    }
    if (found < 0) refuse("coluna desconhecida \"" + record.fields[i] + "\"");
    // Synonyms share a slot, so "lat" beside "latitude" is a repetition too.
    if (column_[found] >= 0) refuse("coluna repetida \"" + record.fields[i] + "\"");
    column_[found] = static_cast<int>(i);
  }
  const auto has = [&](Column c) { return column_[c] >= 0; };
  if (!has(kUt)) refuse("falta a coluna \"ut\"");
  if (!has(kPhenomenon)) refuse("falta a coluna \"fenomeno\"");
  if (has(kLatitude) != has(kLongitude)) refuse("latitude e longitude vão juntas");
  if (!has(kLatitude) && !has(kSite)) refuse("falta o local (latitude e longitude, ou local)");
  if (has(kSite) && sites_ == nullptr) refuse("a coluna \"local\" pede a tabela --locais");
  if (has(kRa) != has(kDec)) refuse("ar e dec vão juntas");
  if (!has(kStar) && !has(kRa)) refuse("falta a estrela (estrela, ou ar e dec)");
  fieldCount_ = record.fields.size();
}

std::optional<TimingsReader::Row> TimingsReader::next() {
  while (std::optional<companion::CsvRecordReader::Record> record = records_.next()) {
    if (first_) {
      first_ = false;
      readHeader(*record);
      continue;
    }
    Row row = timing(*record);
    // The reasons quote fields, which go to the terminal.
    row.error = companion::printableText(row.error);
    return row;
  }
  return std::nullopt;
}

// The first check that fails ends the parsing, so a row carries one reason. row.timing is set only
// at the very end, which leaves it empty on each earlier return.
TimingsReader::Row TimingsReader::timing(const companion::CsvRecordReader::Record& record) const {
  Row row{record.line, std::nullopt, record.error, {}};
  if (!row.error.empty()) return row;
  const std::vector<std::string>& f = record.fields;
  if (f.size() > fieldCount_) {
    row.error =
        "esperados até " + std::to_string(fieldCount_) + " campos, há " + std::to_string(f.size());
    return row;
  }
  // Gives an empty string both for a column the header lacks and for a record that ends early.
  // Short rows are thus accepted here, and the later checks decide whether the gap matters.
  const auto text = [&](Column c) -> std::string {
    const int i = column_[c];
    return i >= 0 && static_cast<std::size_t>(i) < f.size() ? f[i] : std::string();
  };
  // Only numeric fields go through this, so commas in names and in the instant stay as typed.
  const auto number = [&](Column c) {
    return records_.decimalCommas() ? companion::decimalPoint(text(c)) : text(c);
  };
  const auto fail = [&](std::string why) {
    row.error = std::move(why);
    return row;
  };
  row.ut = companion::printableText(text(kUt));
  // Done before any field is interpreted; the reason names the column by its first heading and
  // does not quote the invalid bytes.
  for (int c = 0; c < kColumns; ++c) {
    if (!companion::isUtf8(text(static_cast<Column>(c)))) {
      return fail(std::string(kNames[c].front()) + " não é UTF-8 válido");
    }
  }

  Timing t{};
  t.line = record.line;

  // The site: a row of the sites table, or the row's own coordinates.
  const std::string siteName = text(kSite);
  // A non-empty name implies that the column exists, and readHeader refuses that column without a
  // table, so sites_ is not null here.
  if (!siteName.empty()) {
    auto found = sites_->find(siteName);
    if (found == sites_->end())
      return fail("local \"" + siteName + "\" não está na tabela --locais");
    t.site = found->second;
  } else {
    // Testing latitude is enough, since the header must have both coordinates or neither.
    if (column_[kLatitude] < 0) return fail("local vazio");
    const companion::AngleParse lat =
        companion::parseAngle(number(kLatitude), companion::AngleKind::Latitude);
    if (!lat.degrees) return fail("latitude: " + lat.error);
    const companion::AngleParse lon =
        companion::parseAngle(number(kLongitude), companion::AngleKind::Longitude);
    if (!lon.degrees) return fail("longitude: " + lon.error);
    std::string heightError;
    const std::optional<double> height =
        companion::parseHeightMetres(number(kHeight), &heightError);
    if (!height) return fail("altitude: " + heightError);
    // Adding 0.0 turns a negative zero into a plain zero and changes no other value.
    t.site = companion::GeoSite{text(kName), *lat.degrees + 0.0, *lon.degrees + 0.0, *height + 0.0};
  }

  // The instant: a date and a time, both needed.
  const std::string ut = text(kUt);
  if (ut.empty()) return fail("ut vazio");
  // These two tests look only at the shape, to give a more precise reason: "08:42:17" lacks the
  // date and "2026-11-03" lacks the time. parseIsoInstant then judges the content.
  const bool hasDate = ut.size() >= 10 && ut[4] == '-' && ut[7] == '-';
  const bool hasTime = ut.find_first_of("T ", 0) != std::string::npos;
  if (!hasDate) return fail("ut sem data: \"" + ut + "\" (use 2026-11-03T08:42:17.35Z)");
  if (!hasTime) return fail("ut sem hora: \"" + ut + "\" (use 2026-11-03T08:42:17.35Z)");
  std::optional<double> jd = companion::parseIsoInstant(ut);
  if (!jd) return fail("ut inválido: \"" + ut + "\" (use 2026-11-03T08:42:17.35Z)");
  t.jdUt = *jd;

  std::string code = text(kPhenomenon);
  // The cast to unsigned char is required: toupper is undefined for negative values other than
  // EOF, which bytes of accented letters can be where char is signed.
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (code.size() != 1 || std::string_view("DRBF").find(code[0]) == std::string_view::npos) {
    return fail("fenômeno \"" + text(kPhenomenon) + "\" desconhecido (D, R, B ou F)");
  }
  t.code = code[0];
  t.phenomenon =
      t.code == 'D' || t.code == 'B' ? Phenomenon::Disappearance : Phenomenon::Reappearance;

  // The star: by name, or by its J2000 place when the name is empty.
  t.star = text(kStar);
  // A name takes precedence: the row's ar and dec are then not even parsed, and raDeg and decDeg
  // stay without value.
  if (t.star.empty()) {
    // If just one of the two is filled, the row goes on to the parsers, so the reason can name the
    // coordinate at fault.
    if (column_[kRa] < 0 || (text(kRa).empty() && text(kDec).empty())) return fail("estrela vazia");
    const companion::AngleParse ra = companion::parseRightAscension(number(kRa));
    if (!ra.degrees) return fail("ar: " + ra.error);
    const companion::AngleParse dec =
        companion::parseAngle(number(kDec), companion::AngleKind::Latitude);
    if (!dec.degrees) return fail("dec: " + dec.error);
    t.raDeg = *ra.degrees;
    t.decDeg = *dec.degrees;
  }

  t.method = text(kMethod);
  for (char& c : t.method) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!t.method.empty() &&
      std::find(std::begin(kMethods), std::end(kMethods), t.method) == std::end(kMethods)) {
    return fail("método \"" + text(kMethod) + "\" desconhecido (visual, video ou fotoeletrico)");
  }
  // The tuples hold pointers into t, so this loop has to run before t is moved into the row. An
  // empty field leaves its optional without value, distinct from a typed 0.
  for (auto [column, into, name] :
       {std::tuple{kPersonalEquation, &t.personalEquationS, "equacao_pessoal_s"},
        std::tuple{kAccuracy, &t.accuracyS, "exatidao_s"}}) {
    const std::string value = number(column);
    if (value.empty()) continue;
    *into = seconds(value);
    if (!*into) return fail(std::string(name) + " inválida: \"" + value + "\"");
  }
  t.observer = text(kObserver);
  row.timing = std::move(t);
  return row;
}

}  // namespace ocultacoes::reducao
