#pragma once

// The command line of ocultacoes-eventos: its formats, its options record,
// how the record is read and how the command runs on it.

#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "companion/output_file.hpp"
#include "eventos/event_writers.hpp"
#include "eventos/eventos_run.hpp"
#include "eventos/html_page.hpp"

namespace ocultacoes::eventos {

/// An output format of the command: its name and extensions, the writer
/// that makes it, and whether the summary line goes to standard error
/// (formats with no place of their own for it).
struct EventFormat : companion::OutputFormat {
  std::unique_ptr<EventWriter> (*makeWriter)(std::ostream& out, const RunOptions& options,
                                             const PageStyle& page);
  bool summaryOnStandardError;
};

/// The formats, the default (for standard output and a name without
/// extension) first.
const std::vector<EventFormat>& eventFormats();

/// What the command line asks for, read and checked; the files it names
/// are read by run.
struct CommandOptions {
  RunOptions search;                    // the sites of --local, the span, the filters...
  std::string sitesPath;                // --locais, read by run
  std::string cataloguePath;            // --catalogo, read by run
  const EventFormat* format = nullptr;  // a row of eventFormats()
  std::string outputPath = "-";         // -o, --saida ("-": standard output)
  bool overwrite = false;               // --sobrescrever
  std::string elementsFolder;           // --elementos, empty: none
  bool quiet = false;                   // --silencioso
  PageStyle page;                       // html: --campo, --noturno, --por-mes (the path set by run)
};

/// The record of the command line (argv[0] the program), or the exit
/// status when the command has nothing more to do: 0 after --help or
/// --version, companion::kExitUsage after a usage error (reported on
/// standard error). Throws companion::Failure (usage status) for a value
/// that is read and refused (a date, a site, a zone, an extension).
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv);

/// The command on its record: the files read, the search, the output
/// written; the exit status. Throws companion::Failure.
int run(const CommandOptions& options);

}  // namespace ocultacoes::eventos
