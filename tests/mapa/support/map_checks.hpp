#pragma once

#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"
#include "support/reference_table.hpp"

namespace ocultacoes::testing {

/// A CSV text (header row first) read back with the columns by name.
struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  /// The index of a column; fails the test when there is none.
  std::size_t column(const std::string& name) const;
};
CsvTable parseCsv(const std::string& text);

/// The bundled events that have a reference table: names such as "ELN26JAN".
std::vector<std::string> referencedEvents();

/// A UT as the commands write it, in hours from 0 h of `day`: decimal hours
/// as they stand, or an ISO 8601 instant (when the title has a date).
double utHours(const std::string& text, const std::string& elementsPath);

/// The path of `relative` in the sources.
std::string sourcePath(const std::string& relative);

}  // namespace ocultacoes::testing
