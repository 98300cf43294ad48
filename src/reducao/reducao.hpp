#pragma once

// ocultacoes-reducao: observed timings of lunar occultations reduced to
// O - C against the Moon's mean limb, with a summary by observer and limb.
//
//   ocultacoes-reducao cronometragens.csv
//   ocultacoes-reducao cronometragens.csv --locais equipe.csv -o reducao.json

#include <cmath>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "reducao/reduction.hpp"

namespace ocultacoes::reducao {

/// What the command line asks.
struct Options {
  std::string input = "-";                // the timings table ("-": standard input)
  std::string output = "-";               // "-": standard output
  std::string format;                     // tabela, csv or json; empty: by the output's extension
  std::string sites;                      // --locais table, empty when none
  std::optional<double> deltaTSeconds;    // --delta-t, else the default per event
  bool subtractPersonalEquation = false;  // --aplicar-equacao
  bool overwrite = false;                 // --sobrescrever
  std::string ephemerisDirectory;         // --efemerides
};

/// The options, or the status the command ends with (0 after --help or
/// --version, 2 after a usage error, its message printed).
struct ReadOptions {
  std::optional<Options> options;
  int status = 0;
};
ReadOptions readOptions(int argc, const char* const* argv);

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
/// error as "FILE:LINE: reason").
int run(const Options& options);

}  // namespace ocultacoes::reducao
