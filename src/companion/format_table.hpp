#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companion/cli.hpp"
#include "companion/output_file.hpp"

// A command's table of output formats, one row a format: its name and the
// extensions that choose it (companion::OutputFormat), and whatever else the
// command keeps with it (the writer to make, where the summary goes). From
// the one table come the --formato option with its help and check, the
// choice by the output's extension and the row the command writes with.

namespace ocultacoes::companion {

/// The formats of a table of rows derived from OutputFormat.
template <typename Row>
std::vector<OutputFormat> formatsOf(const std::vector<Row>& table) {
  return {table.begin(), table.end()};
}

/// The --formato option over `formats`: its help ("csv, json ou tabela
/// (padrão: pela extensão de --saida, .csv, .json ou .txt; senão csv; outra
/// extensão é recusada)"; "texto ou json (padrão: texto)" when no format
/// has an extension; then `note` when given, broken into lines of at most
/// 80 characters) and the check that the name is one of them.
CLI::Option* addFormatOption(CLI::App& app, std::string& format,
                             const std::vector<OutputFormat>& formats,
                             const std::string& note = {});

/// The help text of addFormatOption.
std::string formatHelp(const std::vector<OutputFormat>& formats, const std::string& note = {});

/// The row of `table` for a command's output: the format `chosen`
/// (--formato), else the one the extension of `outputPath` names, else the
/// first (outputFormat's rule). Throws Failure (usage status) for an
/// extension no format has and for a name that is no row's: a format is
/// never taken for another.
template <typename Row>
const Row& chooseFormat(const std::vector<Row>& table, std::string_view chosen,
                        const std::string& outputPath) {
  const std::string name = outputFormat(chosen, outputPath, formatsOf(table));
  for (const Row& row : table) {
    if (row.name == name) {
      return row;
    }
  }
  throw Failure("--formato: formato desconhecido: " + name, kExitUsage);
}

/// The whole of a command's main: its command line read into its options
/// record (or the exit status when there is nothing more to do: after
/// --help, --version or a usage error), then the command run on the
/// record, inside runCommand (a Failure on the way is reported there).
template <typename Options>
int runCommandLine(int argc, const char* const* argv,
                   std::variant<Options, int> (*readOptions)(int, const char* const*),
                   int (*run)(const Options&)) {
  return runCommand([&] {
    std::variant<Options, int> options = readOptions(argc, argv);
    if (const int* status = std::get_if<int>(&options)) {
      return *status;
    }
    return run(std::get<Options>(options));
  });
}

}  // namespace ocultacoes::companion
