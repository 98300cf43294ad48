#pragma once

#include <array>
#include <cstddef>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/coordinates.hpp"
#include "companion/csv_reader.hpp"

namespace ocultacoes::companion {

/// A streaming reader of a sites table (through CsvRecordReader: BOM, LF,
/// CR LF or CR line ends, quotes, ';' with decimal commas, bounded records):
/// a header row naming the columns, then one site a record. Columns, in any
/// order, by name (case, accents and a unit in parentheses ignored):
///   nome       (name, local, site, sitio, estacao, station, observador)  required
///   latitude   (lat)                                                       required
///   longitude  (lon, lng, long)                                            required
///   altitude   (alt, height, elevation, elevacao, altura), metres         0 when absent
///   fuso       (fuso_horario, timezone, time_zone, tz): the site's time
///              zone as text ("America/Sao_Paulo", "-03:00"), kept trimmed;
///              a cell TimeZone::parse refuses makes the row bad
/// Angles as parseAngle reads them; names kept as they are (valid UTF-8).
///
/// Notes:
/// 1. The first record is the header unless its second and third fields
///    read as a latitude and a longitude: then the table has no header and
///    its columns are nome, latitude, longitude[, altitude[, fuso]].
/// 2. A header naming a column this reader does not know, or naming one
///    twice, or lacking nome, latitude or longitude, is refused: next()
///    throws companion::Failure "LABEL:LINE: ..." (a misread column would
///    put every site elsewhere). Columns with an empty name are ignored.
/// 3. A bad record (fields missing or too many, malformed CSV, a bad angle
///    or height) is returned as a row without a site and with the reason;
///    reading goes on with the next. A read error throws Failure.
/// 4. Memory does not grow with the input: one record at a time.
class SitesCsvReader {
 public:
  /// Reads the table at `path`: a file, or standard input for "-"; throws
  /// Failure as openInputFile does.
  static SitesCsvReader open(const std::string& path);

  explicit SitesCsvReader(std::istream& in, std::string label = "(entrada)");

  struct Row {
    std::size_t line;  // line number (from 1) where the record starts
    std::optional<GeoSite> site;
    std::string error;  // Portuguese reason when there is no site
  };

  /// The next row, or no value at the end of the input.
  std::optional<Row> next();

  /// The table's name in messages: its path, or "(entrada)".
  const std::string& label() const { return records_.label(); }

 private:
  std::optional<Row> nextRow();
  enum Column {
    NameColumn,
    LatitudeColumn,
    LongitudeColumn,
    HeightColumn,
    ZoneColumn,
    ColumnCount
  };
  Row site(const CsvRecordReader::Record& record) const;
  void readHeader(const CsvRecordReader::Record& record);

  std::unique_ptr<std::ifstream> file_;  // the file read when not standard input
  CsvRecordReader records_;
  bool first_ = true;
  std::array<int, ColumnCount> column_{0, 1, 2, 3, 4};  // field index of each column, -1 none
  std::size_t fieldCount_ = 5;                          // fields a record may have
  std::size_t requiredFields_ = 3;                      // fields a record must have
};

}  // namespace ocultacoes::companion
