#pragma once

#include "companion/coordinates.hpp"

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes::companion {

namespace detail {
class RecordSplitter;
}

/// The longest record the sites reader keeps (bytes); a longer one is a bad
/// row, skipped to its end without being held.
inline constexpr std::size_t kMaxCsvRecordBytes = 64 * 1024;

/// A streaming reader of a sites table: a header row, then records of name,
/// latitude, longitude and (optional, 0) height in metres, comma separated,
/// quoted per RFC 4180 (quoted fields may hold commas, doubled quotes and
/// line breaks). A UTF-8 byte order mark, CR LF line ends and blank lines
/// are accepted; blanks around unquoted fields are dropped; a quote inside
/// a field that does not begin with one is an ordinary character (the
/// seconds sign of 46°38'10"W typed by hand); names are kept as they are
/// (valid UTF-8 required). Angles as parseAngle reads them.
///
/// Notes:
/// 1. The first record is the header unless its second and third fields
///    read as a latitude and a longitude: then it is a site.
/// 2. A bad record (wrong number of fields, text after a closing quote or
///    an unclosed quote, a bad
///    angle or height, longer than kMaxCsvRecordBytes) is returned as a row
///    without a site and with the reason; reading goes on with the next.
/// 3. Memory does not grow with the input: one record at a time.
/// 4. The first comma or semicolon outside quotes in the first record sets
///    the separator; with semicolons (spreadsheets set to Portuguese) the
///    coordinates and height may have decimal commas.
class SitesCsvReader {
 public:
  explicit SitesCsvReader(std::istream& in);
  ~SitesCsvReader();
  SitesCsvReader(SitesCsvReader&&) noexcept;
  SitesCsvReader& operator=(SitesCsvReader&&) noexcept;

  struct Row {
    std::size_t line;           // line number (from 1) where the record starts
    std::optional<GeoSite> site;
    std::string error;          // Portuguese reason when there is no site
  };

  /// The next row, or no value at the end of the input.
  std::optional<Row> next();

 private:
  bool readRecord();  // false at the end of the input

  std::streambuf* in_;
  std::unique_ptr<detail::RecordSplitter> splitter_;
  std::size_t line_ = 1;        // line of the next character
  std::size_t recordLine_ = 0;  // line where the last record read starts
  bool first_ = true;
  std::vector<std::string> fields_;
  std::string error_;           // of the last record read, when it is malformed
};

/// Splits one CSV record (RFC 4180 quoting; a final CR LF or LF allowed).
/// *ok (when given) is false for text after a closing quote, an unclosed
/// quote or a line break outside quotes.
std::vector<std::string> splitCsvRecord(std::string_view line, bool* ok);

/// The field as it must be written in CSV: quoted (quotes doubled) when it
/// holds a comma, quote, line break, or blanks at either end.
std::string csvField(std::string_view field);

}  // namespace ocultacoes::companion
