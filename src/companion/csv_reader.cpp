#include "companion/csv_reader.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>

#include "companion/cli.hpp"
#include "companion/output_file.hpp"

namespace ocultacoes::companion {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isLineBreak(int c) {
  return c == '\n' || c == '\r';
}

}  // namespace

namespace detail {

/// The RFC 4180 field splitter, fed one byte at a time.
class RecordSplitter {
 public:
  /// `separator` 0: the first comma or semicolon outside quotes decides.
  explicit RecordSplitter(char separator = ',') : separator_(separator) {}

  char separator() const { return separator_; }
  void setSeparator(char separator) { separator_ = separator; }
  bool inQuotes() const { return state_ == State::Quoted; }

  /// Takes the next byte; true when it ends the record (a line break, LF or
  /// CR, outside quotes).
  bool feed(char c) {
    anything_ = true;
    switch (state_) {
      case State::FieldStart:
        if (isBlank(c)) return false;
        if (c == '"') {
          state_ = State::Quoted;
          quoted_ = true;
          return false;
        }
        if (isSeparator(c)) return endField(false);
        if (isLineBreak(c)) return endField(true);
        state_ = State::Unquoted;
        current_ += c;
        return false;
      case State::Unquoted:
        if (isSeparator(c)) return endField(false);
        if (isLineBreak(c)) return endField(true);
        // A quote inside a field that does not begin with one is kept as a
        // character: 46°38'10"W typed by hand is a seconds sign.
        current_ += c;
        return false;
      case State::Quoted:
        if (c == '"')
          state_ = State::QuoteInQuoted;
        else
          current_ += c;
        return false;
      case State::QuoteInQuoted:
        if (c == '"') {
          current_ += '"';
          state_ = State::Quoted;
          return false;
        }
        state_ = State::AfterClosingQuote;
        [[fallthrough]];
      case State::AfterClosingQuote:
        if (isSeparator(c)) return endField(false);
        if (isLineBreak(c)) return endField(true);
        if (!isBlank(c)) fault("texto depois das aspas de fechamento");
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
  const std::string& fault() const { return fault_; }
  std::vector<std::string>& fields() { return fields_; }

  void reset() {
    fields_.clear();
    current_.clear();
    fault_.clear();
    state_ = State::FieldStart;
    quoted_ = quotedSeen_ = anything_ = false;
  }

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterClosingQuote };

  bool isSeparator(char c) {
    if (separator_ == 0 && (c == ',' || c == ';')) separator_ = c;
    return c == separator_;
  }

  void fault(const char* reason) {
    if (fault_.empty()) fault_ = reason;
  }

  bool endField(bool recordEnds) {
    if (!quoted_)
      while (!current_.empty() && isBlank(current_.back())) current_.pop_back();
    fields_.push_back(std::move(current_));
    current_.clear();
    quotedSeen_ = quotedSeen_ || quoted_;
    quoted_ = false;
    state_ = State::FieldStart;
    return recordEnds;
  }

  char separator_;
  State state_ = State::FieldStart;
  std::vector<std::string> fields_;
  std::string current_;
  std::string fault_;
  bool quoted_ = false;      // the current field began with a quote
  bool quotedSeen_ = false;  // some field of the record was quoted
  bool anything_ = false;
};

}  // namespace detail

std::string lineMessage(std::string_view label, std::size_t line, std::string_view reason) {
  return std::string(label) + ":" + std::to_string(line) + ": " + std::string(reason);
}

CsvRecordReader::CsvRecordReader(std::istream& in, std::string label, std::size_t maxBytes)
    : in_(&in),
      label_(std::move(label)),
      maxBytes_(maxBytes),
      splitter_(std::make_unique<detail::RecordSplitter>('\0')) {}

CsvRecordReader::~CsvRecordReader() = default;
CsvRecordReader::CsvRecordReader(CsvRecordReader&&) noexcept = default;
CsvRecordReader& CsvRecordReader::operator=(CsvRecordReader&&) noexcept = default;

bool CsvRecordReader::decimalCommas() const {
  return splitter_->separator() == ';';
}

/// The next byte of the stream (or EOF), taken or only looked at. A failed
/// read is an error, never the end of the input: the file buffer throws
/// it, and standard input through stdio leaves its error flag set.
int CsvRecordReader::bump(bool peekOnly) {
  using Traits = std::char_traits<char>;
  std::streambuf* buffer = in_->rdbuf();
  int c = Traits::eof();
  errno = 0;
  try {
    if (buffer != nullptr) c = peekOnly ? buffer->sgetc() : buffer->sbumpc();
  } catch (const std::exception&) {
    const int error = errno;
    in_->setstate(std::ios::badbit);
    throw Failure(label_ + ": erro de leitura" +
                  (error != 0 ? " (" + systemErrorText(error) + ")" : ""));
  }
  if (Traits::eq_int_type(c, Traits::eof())) {
    const bool failed =
        buffer == nullptr || in_->bad() || (in_ == &std::cin && std::ferror(stdin) != 0);
    if (failed) {
      const int error = errno;
      in_->setstate(std::ios::badbit);
      throw Failure(label_ + ": erro de leitura" +
                    (error != 0 ? " (" + systemErrorText(error) + ")" : ""));
    }
    return EOF;
  }
  return static_cast<unsigned char>(Traits::to_char_type(c));
}

int CsvRecordReader::get() {
  int c = EOF;
  if (replayPosition_ < replay_.size()) {
    c = static_cast<unsigned char>(replay_[replayPosition_++]);
  } else {
    replay_.clear();
    replayPosition_ = 0;
    if (eof_) return EOF;
    c = bump(false);
    if (c == EOF) {
      eof_ = true;
      return EOF;
    }
  }
  // LF, CR LF and a lone CR each end one line.
  if (c == '\r' || (c == '\n' && !lastWasCr_)) ++line_;
  lastWasCr_ = c == '\r';
  return c;
}

int CsvRecordReader::peek() {
  if (replayPosition_ < replay_.size()) return static_cast<unsigned char>(replay_[replayPosition_]);
  return eof_ ? EOF : bump(true);
}

void CsvRecordReader::replayFrom(const std::string& raw, std::size_t from, std::size_t line) {
  replay_ = raw.substr(from) + replay_.substr(replayPosition_);
  replayPosition_ = 0;
  line_ = line;
  lastWasCr_ = raw[from - 1] == '\r';
}

std::optional<CsvRecordReader::Record> CsvRecordReader::next() {
  detail::RecordSplitter& splitter = *splitter_;
  if (!started_) {
    // A UTF-8 byte order mark before the first record is dropped.
    started_ = true;
    static const int kBom[3] = {0xEF, 0xBB, 0xBF};
    std::string read;
    while (read.size() < 3 && peek() == kBom[read.size()]) read += static_cast<char>(bump(false));
    if (read.size() < 3) replay_ = read;
  }
  for (;;) {
    splitter.reset();
    Record record;
    record.line = line_;
    std::string raw;  // the bytes of the record, while it is within the limit
    std::size_t firstBreak = std::string::npos;  // after the first line break inside quotes
    bool ended = false;
    bool overflow = false;
    int c = EOF;
    while (!ended) {
      c = get();
      if (c == EOF) break;
      raw += static_cast<char>(c);
      const bool inQuotes = splitter.inQuotes();
      ended = splitter.feed(static_cast<char>(c));
      if (inQuotes && isLineBreak(c) && firstBreak == std::string::npos) {
        if (c == '\r' && peek() == '\n') {
          raw += static_cast<char>(get());
          splitter.feed('\n');
        }
        firstBreak = raw.size();
      }
      if (ended && c == '\r' && peek() == '\n') get();  // CR LF ends the record once
      if (raw.size() > maxBytes_) {
        overflow = !ended;
        break;
      }
    }
    if (c == EOF && !splitter.started()) return std::nullopt;
    if (c == EOF) splitter.finish();
    const bool ranOverLines = firstBreak != std::string::npos;
    if (overflow && !ranOverLines) {
      record.error = "registro longo demais (mais de " + std::to_string(maxBytes_ / 1024) + " KiB)";
      if (!returnedOne_) {
        // A first record (the header) this long is no table: nothing after
        // it is read, so that an endless input (/dev/zero) ends here.
        eof_ = true;
        replay_.clear();
        replayPosition_ = 0;
        return record;
      }
      // One line past the limit: skipped to its end, never held, up to a
      // bound past which the input has no line ends worth waiting for.
      std::size_t skipped = 0;
      while (c != EOF && !isLineBreak(c)) {
        if (++skipped > kMaxCsvSkippedBytes) {
          throw Failure(lineMessage(label_, record.line,
                                    "registro sem fim de linha em mais de " +
                                        std::to_string(kMaxCsvSkippedBytes >> 20) +
                                        " MiB; a leitura parou"));
        }
        c = get();
      }
      if (c == '\r' && peek() == '\n') get();
      return record;
    }
    if (ranOverLines && (overflow || !splitter.fault().empty())) {
      // An opening quote that no quote on its line closes: most likely a
      // stray one. The record is that line; the next lines are read again.
      record.error = "aspas não fechadas";
      if (firstBreak < raw.size() || replayPosition_ < replay_.size())
        replayFrom(raw, firstBreak, record.line + 1);
      else
        line_ = record.line + 1;
      return record;
    }
    if (splitter.blank()) continue;
    returnedOne_ = true;
    if (!splitter.fault().empty()) {
      record.error = splitter.fault();
      return record;
    }
    if (splitter.separator() == 0) splitter.setSeparator(',');
    record.fields.swap(splitter.fields());
    return record;
  }
}

std::ifstream openInputFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw Failure(path + ": é uma pasta");
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure(path + ": " + systemErrorText(errno != 0 ? errno : ENOENT));
  return in;
}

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

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\r' || c == '\n') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';  // U+0080..U+009F, the C1 controls (CSI among them)
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string decimalPoint(std::string field) {
  for (char& c : field)
    if (c == ',') c = '.';
  return field;
}

std::string headerKey(std::string_view name) {
  // Accented letters of Portuguese header names, as UTF-8, and what they compare as.
  static const std::pair<std::string_view, char> kAccents[] = {
      {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'},
      {"í", 'i'}, {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ç", 'c'},
      {"Á", 'a'}, {"É", 'e'}, {"Í", 'i'}, {"Ó", 'o'}, {"Ú", 'u'}, {"Ç", 'c'},
      {"Ã", 'a'}, {"Õ", 'o'}, {"Â", 'a'}, {"Ê", 'e'}, {"Ô", 'o'}};
  const std::size_t unit = name.find('(');
  if (unit != std::string_view::npos && !name.empty() && name.back() == ')')
    name = name.substr(0, unit);
  std::string key;
  for (std::size_t i = 0; i < name.size();) {
    bool replaced = false;
    for (const auto& [accented, plain] : kAccents) {
      if (name.substr(i, accented.size()) == accented) {
        key += plain;
        i += accented.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    const char c = name[i++];
    if (c == ' ' || c == '\t' || c == '-' || c == '_') {
      if (!key.empty() && key.back() != '_') key += '_';
    } else if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else {
      key += c;
    }
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

std::vector<std::string> splitCsvRecord(std::string_view line, bool* ok) {
  detail::RecordSplitter splitter;
  bool ended = false;
  bool good = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (ended) {
      // Only the LF of a final CR LF may follow the end of the record.
      good = good && line[i - 1] == '\r' && line[i] == '\n' && i + 1 == line.size();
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
