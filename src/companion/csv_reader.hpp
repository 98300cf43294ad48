#pragma once

#include <cstddef>
#include <fstream>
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

/// The longest record a CSV reader keeps (bytes); a longer one is a bad
/// record, refused once this many bytes are read and skipped without being
/// held.
inline constexpr std::size_t kMaxCsvRecordBytes = 64 * 1024;

/// The most bytes of one overlong line a CSV reader skips while looking for
/// its end; past them the reading stops with a Failure.
inline constexpr std::size_t kMaxCsvSkippedBytes = 64u << 20;

/// The message of an error at one line of a table: "LABEL:LINE: reason",
/// the one form of every table reader (as compilers write it, so that an
/// editor can go to the line). `label` names the table: its path, or
/// "(entrada)" for standard input.
std::string lineMessage(std::string_view label, std::size_t line, std::string_view reason);

/// A streaming reader of CSV records, the one the commands' tables share:
/// RFC 4180 quoting (quoted fields may hold separators, doubled quotes and
/// line breaks), LF, CR LF or CR-only line ends (old spreadsheet exports), a
/// UTF-8 byte order mark at the start dropped, blank lines skipped, blanks
/// around unquoted fields dropped. A quote inside a field that does not
/// begin with one is an ordinary character (the seconds sign of 46°38'10"W).
///
/// Notes:
/// 1. The first comma or semicolon outside quotes sets the separator; with
///    semicolons (spreadsheets set to Portuguese) numbers may have decimal
///    commas: see decimalCommas().
/// 2. A malformed record (text after a closing quote, an unclosed quote,
///    longer than the limit) comes back with the reason and no fields. When
///    it ran over line breaks inside an opening quote, reading resumes at the
///    line after the one where it began, so that one stray quote costs one
///    row, not the rest of the table. A first record past the limit (a
///    header that long cannot be one) ends the reading; a later one is
///    skipped to its line end, within kMaxCsvSkippedBytes (else Failure).
/// 3. Memory does not grow with the input: one record at a time.
/// 4. A read error throws companion::Failure "LABEL: erro de leitura...".
class CsvRecordReader {
 public:
  CsvRecordReader(std::istream& in, std::string label, std::size_t maxBytes = kMaxCsvRecordBytes);
  ~CsvRecordReader();
  CsvRecordReader(CsvRecordReader&&) noexcept;
  CsvRecordReader& operator=(CsvRecordReader&&) noexcept;

  struct Record {
    std::size_t line = 0;  // line (from 1) where the record starts
    std::vector<std::string> fields;
    std::string error;  // Portuguese reason of a malformed record (no fields)
  };

  /// The next record that is not blank, or no value at the end of the input.
  std::optional<Record> next();

  /// Whether the table uses semicolons, and so decimal commas.
  bool decimalCommas() const;
  const std::string& label() const { return label_; }

 private:
  int bump(bool peekOnly);
  int get();
  int peek();
  void replayFrom(const std::string& raw, std::size_t from, std::size_t line);

  std::istream* in_;
  std::string label_;
  std::size_t maxBytes_;
  std::unique_ptr<detail::RecordSplitter> splitter_;
  std::string replay_;  // bytes read again after a record that ran over lines
  std::size_t replayPosition_ = 0;
  bool eof_ = false;
  bool started_ = false;
  bool lastWasCr_ = false;
  bool returnedOne_ = false;  // a record (not blank) has been returned
  std::size_t line_ = 1;
};

/// Opens an input file for reading; Failure "PATH: é uma pasta" for a
/// folder, "PATH: <reason>" when it cannot be opened.
std::ifstream openInputFile(const std::string& path);

/// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view s);

/// The text with its control characters (C0, DEL and C1) made harmless for a
/// terminal: TAB, CR and LF become blanks, the others '?'. Names and fields
/// of a table from someone else may hold escape sequences.
std::string printableText(std::string_view text);

/// The field with decimal commas made points ("-22,9" → "-22.9").
std::string decimalPoint(std::string field);

/// Lower-case ASCII letters, blanks, '-' and '_' made one '_', a final unit
/// in parentheses dropped, Portuguese accents removed: how header names
/// are compared ("Longitude (graus)" → "longitude", "Fuso horário" →
/// "fuso_horario").
std::string headerKey(std::string_view name);

/// Splits one CSV record (RFC 4180 quoting; a final CR LF, LF or CR allowed).
/// *ok (when given) is false for text after a closing quote, an unclosed
/// quote or a line break outside quotes.
std::vector<std::string> splitCsvRecord(std::string_view line, bool* ok);

/// The field as it must be written in CSV: quoted (quotes doubled) when it
/// holds a comma, quote, line break, or blanks at either end.
std::string csvField(std::string_view field);

}  // namespace ocultacoes::companion
