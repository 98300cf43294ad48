#include "companion/sites_csv.hpp"

#include <limits>

namespace ocultacoes::companion {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

namespace detail {

/// The RFC 4180 field splitter, fed one byte at a time, so that a record is
/// never held beyond `maxBytes` of field text.
class RecordSplitter {
 public:
  /// `separator` 0: the first comma or semicolon outside quotes decides.
  explicit RecordSplitter(std::size_t maxBytes, char separator = ',') : maxBytes_(maxBytes), separator_(separator) {}

  char separator() const { return separator_; }
  void setSeparator(char separator) { separator_ = separator; }

  /// Takes the next byte; true when it ends the record (a line break
  /// outside quotes).
  bool feed(char c) {
    anything_ = true;
    switch (state_) {
      case State::FieldStart:
        if (isBlank(c) || c == '\r') return false;
        if (c == '"') {
          state_ = State::Quoted;
          quoted_ = true;
          return false;
        }
        if (isSeparator(c)) return endField(false);
        if (c == '\n') return endField(true);
        state_ = State::Unquoted;
        append(c);
        return false;
      case State::Unquoted:
        if (isSeparator(c)) return endField(false);
        if (c == '\n') return endField(true);
        if (c == '\r') return false;
        // A quote inside a field that does not begin with one is kept as a
        // character: 46°38'10"W typed by hand is a seconds sign.
        append(c);
        return false;
      case State::Quoted:
        if (c == '"')
          state_ = State::QuoteInQuoted;
        else
          append(c);
        return false;
      case State::QuoteInQuoted:
        if (c == '"') {
          append('"');
          state_ = State::Quoted;
          return false;
        }
        state_ = State::AfterClosingQuote;
        [[fallthrough]];
      case State::AfterClosingQuote:
        if (isSeparator(c)) return endField(false);
        if (c == '\n') return endField(true);
        if (!isBlank(c) && c != '\r') fault("texto depois das aspas de fechamento");
        return false;
    }
    return false;
  }

  /// The end of the input: closes the last field.
  void finish() {
    if (state_ == State::Quoted) fault("aspas não fechadas");
    endField(true);
  }

  /// A record with nothing but blanks (a blank line).
  bool blank() const { return fields_.size() == 1 && fields_[0].empty() && !quotedSeen_; }
  bool started() const { return anything_; }
  bool tooLong() const { return tooLong_; }
  const std::string& fault() const { return fault_; }
  std::vector<std::string>& fields() { return fields_; }

  void reset() {
    fields_.clear();
    current_.clear();
    fault_.clear();
    state_ = State::FieldStart;
    quoted_ = quotedSeen_ = tooLong_ = anything_ = false;
    bytes_ = 0;
  }

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterClosingQuote };

  bool isSeparator(char c) {
    if (separator_ == 0 && (c == ',' || c == ';')) separator_ = c;
    return c == separator_;
  }

  void append(char c) {
    if (++bytes_ > maxBytes_) {
      tooLong_ = true;
      current_.clear();
      fields_.clear();
      return;
    }
    current_ += c;
  }

  void fault(const char* reason) {
    if (fault_.empty()) fault_ = reason;
  }

  bool endField(bool recordEnds) {
    if (!quoted_)
      while (!current_.empty() && isBlank(current_.back())) current_.pop_back();
    if (!tooLong_ && ++bytes_ <= maxBytes_)
      fields_.push_back(std::move(current_));
    else
      tooLong_ = true;
    if (tooLong_) fields_.clear();
    current_.clear();
    quotedSeen_ = quotedSeen_ || quoted_;
    quoted_ = false;
    state_ = State::FieldStart;
    return recordEnds;
  }

  std::size_t maxBytes_;
  char separator_;
  std::size_t bytes_ = 0;
  State state_ = State::FieldStart;
  std::vector<std::string> fields_;
  std::string current_;
  std::string fault_;
  bool quoted_ = false;      // the current field began with a quote
  bool quotedSeen_ = false;  // some field of the record was quoted
  bool tooLong_ = false;
  bool anything_ = false;
};

}  // namespace detail

namespace {

/// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, min = 0x80, code = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = c & 0x07u;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

SitesCsvReader::SitesCsvReader(std::istream& in)
    : in_(in.rdbuf()), splitter_(std::make_unique<detail::RecordSplitter>(kMaxCsvRecordBytes, '\0')) {}

SitesCsvReader::~SitesCsvReader() = default;
SitesCsvReader::SitesCsvReader(SitesCsvReader&&) noexcept = default;
SitesCsvReader& SitesCsvReader::operator=(SitesCsvReader&&) noexcept = default;

bool SitesCsvReader::readRecord() {
  detail::RecordSplitter& splitter = *splitter_;
  splitter.reset();
  fields_.clear();
  error_.clear();
  recordLine_ = line_;
  if (in_ == nullptr) return false;
  using Traits = std::char_traits<char>;

  const auto take = [&](int c) {
    if (c == '\n') ++line_;
    return splitter.feed(Traits::to_char_type(c));
  };
  bool ended = false;
  if (first_) {
    // A UTF-8 byte order mark before the header is dropped.
    static const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
    int matched = 0;
    while (matched < 3 && in_->sgetc() == kBom[matched]) {
      in_->sbumpc();
      ++matched;
    }
    for (int k = 0; k < matched && matched < 3 && !ended; ++k) ended = take(kBom[k]);
  }
  while (!ended) {
    const int c = in_->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      if (!splitter.started()) return false;
      splitter.finish();
      break;
    }
    ended = take(c);
  }
  if (splitter.blank()) {
    fields_.clear();
    return true;
  }
  if (splitter.tooLong())
    error_ = "registro longo demais (mais de " + std::to_string(kMaxCsvRecordBytes / 1024) + " KiB)";
  else if (!splitter.fault().empty())
    error_ = splitter.fault();
  fields_.swap(splitter.fields());
  return true;
}

std::optional<SitesCsvReader::Row> SitesCsvReader::next() {
  while (readRecord()) {
    if (fields_.empty() && error_.empty()) continue;  // blank line
    const bool first = first_;
    first_ = false;
    if (first && splitter_->separator() == 0) splitter_->setSeparator(',');
    if (splitter_->separator() == ';') {
      // Tables of spreadsheets set to Portuguese: decimal commas.
      for (std::size_t i = 1; i < fields_.size(); ++i)
        for (char& c : fields_[i])
          if (c == ',') c = '.';
    }
    if (first) {
      const bool readsAsSite = error_.empty() && fields_.size() >= 3 &&
                               parseAngle(fields_[1], AngleKind::Latitude).degrees &&
                               parseAngle(fields_[2], AngleKind::Longitude).degrees;
      if (!readsAsSite) continue;  // the header
    }
    Row row{recordLine_, std::nullopt, error_};
    if (!row.error.empty()) return row;
    if (fields_.size() < 3 || fields_.size() > 4) {
      row.error = "esperados 3 ou 4 campos (nome, latitude, longitude, altitude), há " +
                  std::to_string(fields_.size());
      return row;
    }
    if (fields_[0].empty()) {
      row.error = "nome vazio";
      return row;
    }
    if (!isUtf8(fields_[0])) {
      row.error = "nome não é UTF-8 válido";
      return row;
    }
    const AngleParse latitude = parseAngle(fields_[1], AngleKind::Latitude);
    if (!latitude.degrees) {
      row.error = latitude.error;
      return row;
    }
    const AngleParse longitude = parseAngle(fields_[2], AngleKind::Longitude);
    if (!longitude.degrees) {
      row.error = longitude.error;
      return row;
    }
    std::string heightError;
    const std::optional<double> height =
        parseHeightMetres(fields_.size() == 4 ? std::string_view(fields_[3]) : std::string_view{}, &heightError);
    if (!height) {
      row.error = heightError;
      return row;
    }
    row.site = GeoSite{std::move(fields_[0]), *latitude.degrees, *longitude.degrees, *height};
    return row;
  }
  return std::nullopt;
}

std::vector<std::string> splitCsvRecord(std::string_view line, bool* ok) {
  detail::RecordSplitter splitter(std::numeric_limits<std::size_t>::max() / 2);
  bool ended = false;
  bool good = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (ended) {
      good = false;  // a line break outside quotes before the end
      break;
    }
    ended = splitter.feed(line[i]);
  }
  if (!ended) splitter.finish();
  good = good && splitter.fault().empty();
  if (ok) *ok = good;
  return std::move(splitter.fields());
}

std::string csvField(std::string_view field) {
  const bool needsQuotes = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                           (!field.empty() && (isBlank(field.front()) || isBlank(field.back())));
  if (!needsQuotes) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace ocultacoes::companion
