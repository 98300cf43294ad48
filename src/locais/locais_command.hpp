#pragma once

// The command line of ocultacoes-locais: its formats, its options record,
// how the record is read and how the command runs on it.

#include <string>
#include <variant>
#include <vector>

#include "companion/output_file.hpp"
#include "locais/site_writers.hpp"

namespace ocultacoes::locais {

/// An output format of the command: its name and extensions, and the
/// writer of its rows.
struct OutputKind : companion::OutputFormat {
  SiteFormat writer;
};

/// The formats, the default (for standard output and a name without
/// extension) first.
const std::vector<OutputKind>& siteFormats();

/// What the command line asks for, read and checked; the files it names
/// are read by run.
struct CommandOptions {
  std::string elementsPath;            // ELEMENTOS.DAT
  std::string sitesPath;               // SITES.csv ("-": standard input)
  std::string outputPath = "-";        // -o, --saida ("-": standard output)
  const OutputKind* format = nullptr;  // a row of siteFormats()
  std::string date;                    // --data, AAAA-MM-DD; empty: from the title
  double minAltitudeDeg = 0;           // --alt-min, apparent, degrees
  bool overwrite = false;              // --sobrescrever
  bool quiet = false;                  // --silencioso
};

/// The record of the command line (argv[0] the program), or the exit
/// status when the command has nothing more to do: 0 after --help or
/// --version, companion::kExitUsage after a usage error. Throws
/// companion::Failure (usage status) for an extension no format has.
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv);

/// The command on its record: one row per site of the table, as it is
/// read; the exit status (1 when a row was bad). Throws companion::Failure.
int run(const CommandOptions& options);

}  // namespace ocultacoes::locais
