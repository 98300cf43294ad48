#pragma once

// The command line of ocultacoes-elementos: its summary formats, its
// options record, how the record is read and how the command runs on it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "companion/output_file.hpp"
#include "elementos/elementos.hpp"

namespace ocultacoes::elementos {

/// A format of the summary: its name (it has no file and no extension),
/// the writer of the text, and whether it may go to standard error when
/// the elements file takes standard output (a JSON summary there would be
/// taken for the file's, so it is refused).
struct SummaryFormat : companion::OutputFormat {
  std::string (*write)(const Event& event, const std::string& fileName);
  bool besideFileOnStandardOutput;
};

/// The formats, the default first.
const std::vector<SummaryFormat>& summaryFormats();

/// The name of a star given by its coordinates when --estrela names none.
inline constexpr const char* kDefaultStarName = "Estrela";

/// What the command line asks for, read and checked; the ephemeris and
/// the catalogue are opened by run.
struct CommandOptions {
  std::string subject;  // ESTRELA: a catalogue star or a body; empty with --ra and --dec
  std::optional<ephemeris::StarRecord> givenStar;  // --ra, --dec and the rest
  double jdUt = 0;                                 // INSTANTE, JD (UT); a date alone: its noon
  std::string outputPath;  // -o, --saida; empty: the default name ("-": standard output)
  const SummaryFormat* format = nullptr;  // a row of summaryFormats()
  std::optional<double> deltaTSeconds;    // --delta-t, TT - UT, seconds; none: the default
  std::string ephemerisDirectory;         // --efemerides; empty: SE_EPHE_PATH or the default
  bool overwrite = false;                 // --sobrescrever
};

/// The record of the command line (argv[0] the program), or the exit
/// status when the command has nothing more to do: 0 after --help or
/// --version, companion::kExitUsage after a usage error. Throws
/// companion::Failure for a value refused after the parse (usage status,
/// or 1 for an instant that is no date).
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv);

/// The command on its record: the event computed, its elements file
/// written and the summary printed; the exit status. Throws
/// companion::Failure and ephemeris::EphemerisError.
int run(const CommandOptions& options);

}  // namespace ocultacoes::elementos
