// ocultacoes-locais's rows on an arbitrary sites table, for the elements of
// ELN26JAN: never crash (a header it does not understand stops the reading);
// the CSV has a header and one record per good site,
// each with the header's number of fields; the JSON array parses, with one
// object per good site.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "companion/cli.hpp"
#include "companion/sites_csv.hpp"
#include "elements/element_file.hpp"
#include "locais/site_result.hpp"
#include "locais/site_writers.hpp"

namespace {

// examples/ELN26JAN.DAT
constexpr const char* kElements =
    "Ocultacao de Elnath (beta Tau) 2026 JAN "
    "02\r\n2.0\r\n68.899\r\n0.2725076\r\n0.0\r\n0.0741327084\r\n"
    "0.6161416943\r\n0.000012123492\r\n-0.4278193288\r\n0.0228571769\r\n0.000021019487\r\n28."
    "6296706344\r\n"
    "0.000000441836\r\n49.7377530049\r\n15.0410678231\r\n";

void finding(const char* what, const std::string& text) {
  std::fprintf(stderr, "locais_rows: %s: [%s]\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ocultacoes;
  static const ElementSet elements = *parseElements(kElements);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ostringstream csv, json;
  auto csvWriter = locais::makeSiteWriter(locais::SiteFormat::Csv, csv, std::nullopt, "");
  auto jsonWriter = locais::makeSiteWriter(locais::SiteFormat::Json, json,
                                           companion::CalendarDate{2026, 1, 2}, "");
  csvWriter->header();
  jsonWriter->header();
  std::istringstream in(text);
  companion::SitesCsvReader reader(in);
  std::size_t good = 0;
  try {
    while (auto row = reader.next()) {
      if (!row->site) continue;
      ++good;
      locais::SiteResult r = locais::computeSiteResult(elements, *row->site, 0);
      csvWriter->row(r);
      jsonWriter->row(r);
    }
  } catch (const companion::Failure&) {
    return 0;  // a header the reader does not understand: the command stops there
  }
  csvWriter->finish();
  jsonWriter->finish();
  nlohmann::json parsed = nlohmann::json::parse(json.str(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array() || parsed.size() != good) finding("JSON", text);
  std::istringstream back(csv.str());
  std::string record, line;
  std::size_t records = 0, fields = 0;
  // Records may hold quoted line breaks: join lines until the record splits.
  while (std::getline(back, line)) {
    record += line;
    bool ok = true;
    std::vector<std::string> f = companion::splitCsvRecord(record, &ok);
    if (!ok) {
      record += '\n';
      continue;
    }
    if (records == 0)
      fields = f.size();
    else if (f.size() != fields)
      finding("CSV fields", text);
    ++records;
    record.clear();
  }
  if (!record.empty() || records != good + 1) finding("CSV records", text);
  return 0;
}
