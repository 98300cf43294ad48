#pragma once

// ocultacoes-reducao: observed timings of lunar occultations reduced to
// O - C against the Moon's mean limb, with a summary by observer and limb.
//
//   ocultacoes-reducao cronometragens.csv
//   ocultacoes-reducao cronometragens.csv --locais equipe.csv -o reducao.json

#include <cmath>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "companion/output_file.hpp"
#include "reducao/reduction.hpp"

namespace ocultacoes::reducao {

class Writer;          // of one format, in reducao.cpp
struct WriterContext;  // what every writer is told before the rows

/// An output format of the command: its name and extensions, and the
/// writer to make.
struct ReductionFormat : companion::OutputFormat {
  std::unique_ptr<Writer> (*make)(std::ostream& out, const WriterContext& context);
};

/// The formats, the default (standard output, a name without extension)
/// first.
const std::vector<ReductionFormat>& reductionFormats();

/// What the command line asks for, read and checked; the files it names
/// are read by run.
struct CommandOptions {
  std::string input = "-";                  // the timings table ("-": standard input)
  std::string output = "-";                 // -o, --saida ("-": standard output)
  const ReductionFormat* format = nullptr;  // a row of reductionFormats()
  std::string sites;                        // --locais table, empty when none
  std::optional<double> deltaTSeconds;      // --delta-t, seconds; none: the default per event
  bool subtractPersonalEquation = false;    // --aplicar-equacao
  bool overwrite = false;                   // --sobrescrever
  std::string ephemerisDirectory;           // --efemerides
};

/// The record of the command line (argv[0] the program), or the exit
/// status when the command has nothing more to do: 0 after --help or
/// --version, companion::kExitUsage after a usage error (its message
/// printed). Throws companion::Failure (usage status) for a value refused
/// after the parse: an extension no format has, a --delta-t that is no
/// finite number within a day.
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv);

/// One input row as the writers take it.
struct ReducedRow {
  std::size_t line;                    // of the timings table
  std::string ut;                      // its ut field as given
  std::optional<Timing> timing;        // none for a row the reader refused
  std::string star;                    // the star's name as shown
  std::optional<Reduction> reduction;  // none for a refused row
  std::string refusal;                 // the reason of a refused row
};

/// Count, mean and RMS of O - C over a group of reduced timings.
struct Statistics {
  std::size_t count = 0;  //
  double sum = 0;         // of O - C, arcseconds
  double sumSquares = 0;  // of O - C squared, arcseconds squared
  void add(double residual) {
    ++count;
    sum += residual;
    sumSquares += residual * residual;
  }
  double mean() const { return sum / static_cast<double>(count); }
  double rms() const { return std::sqrt(sumSquares / static_cast<double>(count)); }
};

/// Reduces every row of the options' input and writes them; the exit
/// status (1 when a row was refused, each such row also named on standard
/// error as "FILE:LINE: reason"). Throws companion::Failure and
/// ephemeris::EphemerisError for what stops the whole run.
int run(const CommandOptions& options);

}  // namespace ocultacoes::reducao
