#pragma once

// The command line of ocultacoes-mapa: its formats, its options record, how
// the record is read and how the command runs on it.

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "companion/output_file.hpp"
#include "mapa/graze_sheet.hpp"
#include "mapa/map_area.hpp"
#include "mapa/path_document.hpp"
#include "mapa/path_lines.hpp"

namespace ocultacoes::mapa {

struct CommandOptions;

/// An output format of the command: its name and extensions, its writer,
/// and whether it carries the sites of --locais (else a note says where
/// they go).
struct MapFormat : companion::OutputFormat {
  void (*write)(std::ostream& out, const PathDocument& document, const CommandOptions& options);
  bool carriesSites;
};

/// The formats, the default (for standard output and a name without
/// extension) first.
const std::vector<MapFormat>& mapFormats();

/// What the command line asks for, read and checked; the files it names
/// are read by run.
struct CommandOptions {
  std::string elementsPath;              // ELEMENTOS.DAT
  std::string outputPath = "-";          // -o, --saida ("-": standard output)
  const MapFormat* format = nullptr;     // a row of mapFormats()
  std::string date;                      // --data, AAAA-MM-DD; empty: from the title
  std::string star;                      // --estrela; empty: from the title
  PathOptions path;                      // --passo, --alt-min, --tudo (height: the first below)
  std::vector<double> heights;           // --altitude, metres; empty: 0
  std::optional<GeoBox> area;            // --regiao, or --centro with --raio
  std::string centreText;                // --centro as given (to say when it reads better swapped)
  std::string sitesPath;                 // --locais, read by run
  bool overwrite = false;                // --sobrescrever
  std::string limit;                     // sheet: --limite, norte or sul; empty: the nearest
  bool stepGiven = false;                // sheet: --passo given (else 0.01)
  std::string stepIn = "longitude";      // sheet: --passo-em, longitude or latitude
  double apertureMm = kSheetApertureMm;  // sheet: --abertura, mm
};

/// The record of the command line (argv[0] the program), or the exit
/// status when the command has nothing more to do: 0 after --help or
/// --version, companion::kExitUsage after a usage error. Throws
/// companion::Failure (usage status) for a region or an extension refused.
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv);

/// The command on its record: the elements and sites read, the lines
/// computed, the output written; the exit status (1 when a site row was
/// bad). Throws companion::Failure.
int run(const CommandOptions& options);

}  // namespace ocultacoes::mapa
