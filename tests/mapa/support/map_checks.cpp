/*
 * Finds the bundled events by folder and reads back what the commands print, so that tests can
 * compare the two. Bad input is reported through non-fatal EXPECT checks, so each helper still
 * returns a value and the calling test runs on.
 */
#include "support/map_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "companion/sites_csv.hpp"

namespace ocultacoes::testing {

std::size_t CsvTable::column(const std::string& name) const {
  auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << "no column " << name;
  // After a miss the caller gets index 0, so its later reads come from the first column.
  return at == header.end() ? 0 : static_cast<std::size_t>(at - header.begin());
}

CsvTable parseCsv(const std::string& text) {
  CsvTable table;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    bool ok = true;
    std::vector<std::string> fields = companion::splitCsvRecord(line, &ok);
    EXPECT_TRUE(ok) << line;
    if (first) {
      table.header = fields;
      first = false;
    } else {
      // A row of the wrong length is reported but still kept, so indexing it by column may
      // overrun.
      EXPECT_EQ(fields.size(), table.header.size()) << line;
      table.rows.push_back(fields);
    }
  }
  return table;
}

double utHours(const std::string& text, const std::string& elementsPath) {
  if (text.find('T') == std::string::npos) {
    return std::stod(text);
  }
  companion::EventInput event = companion::readEventInput(elementsPath, "");
  std::optional<double> jd = companion::parseIsoInstant(text);
  EXPECT_TRUE(jd && event.day) << text;
  // Not wrapped at midnight: 01:30 on the day after the event's gives 1.0625 days, or 25.5.
  return jd && event.day ? (*jd - companion::julianDay(*event.day)) * 24 : 0;
}

std::string sourcePath(const std::string& relative) {
  return std::string(OCULTACOES_SOURCE_DIR) + "/" + relative;
}

std::vector<std::string> referencedEvents() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath("examples"))) {
    std::string file = entry.path().filename().string();
    if (file.size() > 4 && file.substr(file.size() - 4) == ".DAT") {
      std::string name = file.substr(0, file.size() - 4);
      if (std::filesystem::exists(sourcePath("tests/reference/" + name + ".ref.tsv"))) {
        names.push_back(name);
      }
    }
  }
  // Directory iteration has no fixed order; sorting keeps runs comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ocultacoes::testing
