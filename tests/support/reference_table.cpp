/*
 * Splits a tab-separated file into rows and sorts them by first field into sites and limits; an
 * unopened file or unknown row is a non-fatal GoogleTest failure, and reading goes on.
 */
#include "support/reference_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ocultacoes::testing {

ReferenceTable readReferenceTable(const std::string& path) {
  ReferenceTable table;
  std::string file = std::filesystem::path(path).filename().string();
  table.event = file.substr(0, file.find('.'));
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before any row is skipped, so blank and '#' lines keep the numbers in step with the
    // file.
    ++number;
    std::vector<std::string> f;
    std::istringstream fields(line);
    // A final tab yields no empty field: a site row whose 14th column is empty gives 13 and is
    // reported below.
    for (std::string field; std::getline(fields, field, '\t');) {
      f.push_back(field);
    }
    if (f.empty() || f[0].empty() || f[0][0] == '#') {
      continue;
    }
    if (f[0] == "site" && f.size() == 14) {
      ReferenceSite s{number,
                      f[1],
                      std::stod(f[2]),
                      std::stod(f[3]),
                      std::stod(f[4]),
                      std::stod(f[5]),
                      f[6] == "yes",
                      std::stod(f[7]),
                      0,
                      0,
                      0,
                      0,
                      0,
                      0};
      // Without an occultation these six columns may hold any text, since std::stod, which throws
      // on non-numbers, never sees them.
      if (s.occulted) {
        s.immUt = std::stod(f[8]), s.immPa = std::stod(f[9]), s.immAlt = std::stod(f[10]);
        s.emUt = std::stod(f[11]), s.emPa = std::stod(f[12]), s.emAlt = std::stod(f[13]);
      }
      table.sites.push_back(s);
    } else if (f[0] == "limit" && f.size() == 7) {
      table.limits.push_back({number, f[1] == "north", std::stod(f[2]), std::stod(f[3]),
                              std::stod(f[4]), std::stod(f[5]), std::stod(f[6])});
    } else {
      ADD_FAILURE() << path << ":" << number << ": row not understood: " << line;
    }
  }
  return table;
}

}  // namespace ocultacoes::testing
