/*
 * Turns a table of observing sites into rows, one record at a time, so that a bad record costs
 * only its own row. The first record decides the layout: it either maps column names to field
 * positions or is itself a site under the default positions. The position map and the field limits
 * set then serve every later record. Header faults throw, while a record's faults travel in its
 * row as text.
 */
#include "companion/sites_csv.hpp"

#include <algorithm>
#include <iostream>

#include "companion/cli.hpp"
#include "companion/time_zone.hpp"
#include "elements/text_fields.hpp"

namespace ocultacoes::companion {

namespace {

/// The header names of each column, as headerKey gives them.
const std::vector<std::string_view>& namesOf(int column) {
  // Indexed by the Column enum, so both must keep the same order. The first name of each list is
  // the one quoted when a required column is missing.
  static const std::vector<std::string_view> kNames[] = {
      {"nome", "name", "local", "site", "sitio", "estacao", "station", "observador", "observer"},
      {"latitude", "lat"},
      {"longitude", "lon", "lng", "long"},
      {"altitude", "alt", "height", "elevation", "elevacao", "altura", "altitude_m", "alt_m",
       "height_m"},
      {"fuso", "fuso_horario", "timezone", "time_zone", "tz", "zona"}};
  return kNames[column];
}

}  // namespace

SitesCsvReader::SitesCsvReader(std::istream& in, std::string label)
    : records_(in, std::move(label)) {}

// Replaces the default column positions and field limits with those the header gives.
void SitesCsvReader::readHeader(const CsvRecordReader::Record& record) {
  // Always throws, so the code after each call may rely on the check: `found` is never -1 when it
  // indexes `column_`.
  const auto refuse = [&](const std::string& why) {
    throw Failure(lineMessage(records_.label(), record.line,
                              "cabeçalho não entendido: " + why +
                                  " (colunas: nome, latitude, longitude, altitude, fuso)"));
  };
  if (!record.error.empty()) refuse(record.error);
  // Drops the positions meant for a table without a header; -1 then marks both a column not yet
  // seen and one the table lacks.
  column_.fill(-1);
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const std::string key = headerKey(record.fields[i]);
    if (key.empty()) continue;
    int found = -1;
    for (int c = 0; c < ColumnCount && found < 0; ++c) {
      const auto& names = namesOf(c);
      if (std::find(names.begin(), names.end(), key) != names.end()) found = c;
    }
    if (found < 0) refuse("coluna desconhecida \"" + record.fields[i] + "\"");
    if (column_[found] >= 0) refuse("coluna repetida \"" + record.fields[i] + "\"");
    column_[found] = static_cast<int>(i);
  }
  for (int c : {NameColumn, LatitudeColumn, LongitudeColumn}) {
    if (column_[c] < 0) refuse("falta a coluna \"" + std::string(namesOf(c).front()) + "\"");
  }
  // Counts unnamed columns too, since records still carry their fields.
  fieldCount_ = record.fields.size();
  // A record may stop after its last required column: with "fuso;nome;latitude;longitude;altitude"
  // the highest required index is 3, so 4 or 5 fields are accepted.
  requiredFields_ = static_cast<std::size_t>(std::max(
                        {column_[NameColumn], column_[LatitudeColumn], column_[LongitudeColumn]})) +
                    1;
}

std::optional<SitesCsvReader::Row> SitesCsvReader::next() {
  std::optional<Row> row = nextRow();
  // The reasons quote fields, which go to the terminal.
  if (row) row->error = printableText(row->error);
  return row;
}

std::optional<SitesCsvReader::Row> SitesCsvReader::nextRow() {
  while (std::optional<CsvRecordReader::Record> record = records_.next()) {
    if (first_) {
      first_ = false;
      const auto& f = record->fields;
      // The size test comes first because fields 1 and 2 are indexed after it. A malformed first
      // record counts as a header, and readHeader then throws its error.
      const bool readsAsSite =
          record->error.empty() && f.size() >= 3 &&
          parseAngle(records_.decimalCommas() ? decimalPoint(f[1]) : f[1], AngleKind::Latitude)
              .degrees &&
          parseAngle(records_.decimalCommas() ? decimalPoint(f[2]) : f[2], AngleKind::Longitude)
              .degrees;
      if (!readsAsSite) {
        readHeader(*record);
        continue;
      }
    }
    return site(*record);
  }
  return std::nullopt;
}

// Checks stop at the first fault, so a row holds either a site or one reason.
SitesCsvReader::Row SitesCsvReader::site(const CsvRecordReader::Record& record) const {
  Row row{record.line, std::nullopt, record.error};
  if (!row.error.empty()) return row;
  const std::vector<std::string>& f = record.fields;
  if (f.size() < requiredFields_ || f.size() > fieldCount_) {
    row.error = "esperados " +
                (requiredFields_ == fieldCount_
                     ? std::to_string(fieldCount_)
                     : std::to_string(requiredFields_) + " a " + std::to_string(fieldCount_)) +
                " campos, há " + std::to_string(f.size());
    return row;
  }
  // Gives empty text for a column the table lacks or a short record leaves out. Decimal commas are
  // converted only in angles and height, so names and zones keep theirs.
  const auto field = [&](int column) -> std::string {
    const int i = column_[column];
    if (i < 0 || static_cast<std::size_t>(i) >= f.size()) return {};
    return column != NameColumn && column != ZoneColumn && records_.decimalCommas()
               ? decimalPoint(f[i])
               : f[i];
  };
  std::string name = field(NameColumn);
  if (name.empty()) {
    row.error = "nome vazio";
    return row;
  }
  if (!isUtf8(name)) {
    row.error = "nome não é UTF-8 válido";
    return row;
  }
  const AngleParse latitude = parseAngle(field(LatitudeColumn), AngleKind::Latitude);
  if (!latitude.degrees) {
    row.error = latitude.error;
    return row;
  }
  const AngleParse longitude = parseAngle(field(LongitudeColumn), AngleKind::Longitude);
  if (!longitude.degrees) {
    row.error = longitude.error;
    return row;
  }
  std::string heightError;
  const std::string heightText = field(HeightColumn);
  const std::optional<double> height = parseHeightMetres(heightText, &heightError);
  if (!height) {
    row.error = heightError;
    return row;
  }
  std::string zone(trimBlanks(field(ZoneColumn)));
  if (!isUtf8(zone)) {
    row.error = "fuso não é UTF-8 válido";
    return row;
  }
  // Parsed only to check it: the site keeps the text, and siteTimeZone parses it again. An empty
  // zone passes, leaving the choice to the fallback.
  if (std::string zoneError; !zone.empty() && !TimeZone::parse(zone, &zoneError)) {
    row.error = zoneError;
    return row;
  }
  // -0 typed in the table is 0: no "-0.000000" echoed back.
  row.site = GeoSite{std::move(name), *latitude.degrees + 0.0, *longitude.degrees + 0.0,
                     *height + 0.0, std::move(zone)};
  return row;
}

SitesCsvReader SitesCsvReader::open(const std::string& path) {
  if (path == "-") {
    return SitesCsvReader(std::cin, "(entrada)");
  }
  // Held on the heap so that the stream's address stays the same when the reader that reads from
  // it is moved.
  auto file = std::make_unique<std::ifstream>(openInputFile(path));
  SitesCsvReader reader(*file, path);
  reader.file_ = std::move(file);
  return reader;
}

}  // namespace ocultacoes::companion
