#pragma once

// The observed timings of lunar occultations, one per CSV record, as the
// reduction reads them.

#include <cstddef>
#include <fstream>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "companion/csv_reader.hpp"

namespace ocultacoes::reducao {

/// The phenomenon observed: a disappearance or a reappearance of the star.
enum class Phenomenon { Disappearance, Reappearance };

/// One observed timing.
struct Timing {
  std::size_t line;                         // line (from 1) where its record starts
  companion::GeoSite site;                  // where it was observed (longitude EAST positive)
  double jdUt;                              // the instant as timed, Julian day (UTC)
  char code;                                // 'D', 'R', 'B' (blink) or 'F' (flash), as given
  Phenomenon phenomenon;                    // D and B disappear, R and F reappear
  std::string star;                         // a name, designation or number; empty with ar/dec
  std::optional<double> raDeg;              // ICRS J2000.0 right ascension, degrees
  std::optional<double> decDeg;             // ICRS J2000.0 declination, degrees
  std::string method;                       // visual, video, fotoeletrico; empty when not given
  std::optional<double> personalEquationS;  // the observer's personal equation, seconds
  std::optional<double> accuracyS;          // the observer's estimate of the error, seconds
  std::string observer;                     // as given; empty when not given
};

/// Sites by name, for the `local` column (a --locais table).
using SiteTable = std::map<std::string, companion::GeoSite>;

/// Every good row of a sites table by name; Failure for a repeated name
/// or a bad row ("FILE:LINE: reason"), since a timing could be reduced at
/// the wrong place.
SiteTable readSiteTable(const std::string& path);

/// A streaming reader of a timings table (through CsvRecordReader: BOM,
/// line ends, quotes, ';' with decimal commas). A header row names the
/// columns, in any order (case, accents and a unit in parentheses ignored):
///   nome, latitude, longitude, altitude (metres, 0 when absent)  the site,
///   or local                                       a site of the SiteTable
///   ut          ISO 8601 UTC date and time ("2026-11-03T08:42:17.35Z")    required
///   fenomeno    D, R, B or F                                              required
///   estrela     as the built-in catalogue finds it, or ar and dec (J2000)
///   metodo      visual, video or fotoeletrico
///   equacao_pessoal_s, exatidao_s   seconds
///   observador
///
/// Notes:
/// 1. A header with an unknown or repeated column, or without ut, fenomeno,
///    a site (latitude and longitude, or local) or a star (estrela, or ar
///    and dec), is refused: next() throws companion::Failure
///    "LABEL:LINE: ...".
/// 2. A bad record is returned without a timing and with the reason, and
///    reading goes on: an instant without a date or time, a latitude out of
///    range, an unknown phenomenon or method, a site missing from the table.
///    A row with a `local` name takes that site even when the coordinates
///    are filled too; a row whose `local` is empty takes its coordinates.
/// 3. Memory does not grow with the input: one record at a time.
class TimingsReader {
 public:
  /// The table at `path`, or standard input for "-".
  static TimingsReader open(const std::string& path, const SiteTable* sites);

  TimingsReader(std::istream& in, std::string label, const SiteTable* sites);

  struct Row {
    std::size_t line;
    std::optional<Timing> timing;
    std::string error;  // Portuguese reason when there is no timing
    std::string ut;     // the ut field as given (printable), also of a bad row
  };

  /// The next row, or no value at the end of the input.
  std::optional<Row> next();

  const std::string& label() const { return records_.label(); }

  enum Column {
    kName,
    kLatitude,
    kLongitude,
    kHeight,
    kSite,
    kUt,
    kPhenomenon,
    kStar,
    kRa,
    kDec,
    kMethod,
    kPersonalEquation,
    kAccuracy,
    kObserver,
    kColumns
  };

 private:
  void readHeader(const companion::CsvRecordReader::Record& record);
  Row timing(const companion::CsvRecordReader::Record& record) const;

  std::unique_ptr<std::ifstream> file_;
  companion::CsvRecordReader records_;
  const SiteTable* sites_;
  bool first_ = true;
  std::vector<int> column_;  // field index of each column, -1 none
  std::size_t fieldCount_ = 0;
};

}  // namespace ocultacoes::reducao
