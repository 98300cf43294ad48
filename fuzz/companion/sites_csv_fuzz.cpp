// The sites table reader on arbitrary bytes: never crash; rows come in line
// order, each with a site in range or a reason without control characters,
// or a refused header names the file; the CSV field writer and splitter read
// back what they wrote.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "companion/cli.hpp"
#include "companion/sites_csv.hpp"
#include "finding.hpp"

namespace {

void finding(const char* what, std::string_view text) {
  ocultacoes::companion::fuzzing::finding("sites_csv", what, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  ocultacoes::companion::SitesCsvReader reader(in, "f.csv");
  std::size_t lastLine = 0;
  // LF, CR LF and a lone CR each end a line.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++lines;
  try {
    while (const auto row = reader.next()) {
      if (row->line <= lastLine || row->line > lines) finding("line number out of order", text);
      lastLine = row->line;
      if (row->site) {
        if (!row->error.empty()) finding("site with a reason", text);
        if (row->site->name.empty()) finding("site without a name", text);
        if (!(std::fabs(row->site->latitude) <= 90) ||
            !(std::fabs(row->site->longitudeEast) <= 180) ||
            !std::isfinite(row->site->heightMetres))
          finding("site out of range", text);
      } else if (row->error.empty()) {
        finding("bad row without a reason", text);
      }
      for (char c : row->error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          finding("control character in a reason", text);
    }
  } catch (const ocultacoes::companion::Failure& failure) {
    // Only a header it does not understand stops the reading.
    if (std::string_view(failure.what()).rfind("f.csv:", 0) != 0)
      finding("message without the file", text);
  }

  bool ok = false;
  const std::vector<std::string> fields = ocultacoes::companion::splitCsvRecord(text, &ok);
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i)
    record += (i ? "," : "") + ocultacoes::companion::csvField(fields[i]);
  bool again = false;
  if (ocultacoes::companion::splitCsvRecord(record, &again) != fields || !again)
    finding("written fields do not read back", text);
  return 0;
}
