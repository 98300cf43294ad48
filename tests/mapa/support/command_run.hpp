#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/reference_table.hpp"

namespace ocultacoes::testing {

/// What one run of a built command gave.
struct CommandResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status;       // exit status, or 128 + signal
  long maxRssKb;    // the peak resident memory seen while it ran (VmHWM), KiB
};

/// Runs `argv` (argv[0] a path) with `input` on standard input, in the
/// current folder, killed after `timeoutSeconds`.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {},
                         int timeoutSeconds = 120);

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

std::string sourcePath(const std::string& relative);
std::string slurp(const std::string& path);

}  // namespace ocultacoes::testing
