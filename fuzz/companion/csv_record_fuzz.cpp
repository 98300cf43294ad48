// The shared CSV record reader on arbitrary bytes, with a small record limit
// so that the limit is reached: never crash; records come in line order,
// each either fields within the limit or a reason; every record consumes
// input, so the reading ends.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "companion/cli.hpp"
#include "companion/csv_reader.hpp"
#include "finding.hpp"

namespace {

void finding(const char* what, std::string_view text) {
  ocultacoes::companion::fuzzing::finding("csv_record", what, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLimit = 64;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  ocultacoes::companion::CsvRecordReader reader(in, "f.csv", kLimit);
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++lines;
  std::size_t lastLine = 0;
  std::size_t records = 0;
  while (const auto record = reader.next()) {
    if (++records > lines) finding("more records than lines", text);
    if (record->line <= lastLine || record->line > lines) finding("line number out of order", text);
    lastLine = record->line;
    if (record->error.empty() == record->fields.empty())
      finding("neither fields nor a reason", text);
    std::size_t bytes = 0;
    for (const std::string& f : record->fields) bytes += f.size();
    if (bytes > kLimit) finding("record past the limit", text);
  }
  return 0;
}
