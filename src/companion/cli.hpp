#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes::companion {

/// A failure of a companion command, thrown by readers and writers with a
/// Portuguese message; runCommand prints it and returns `status`.
struct Failure : std::runtime_error {
  explicit Failure(const std::string& message, int status = 1)
      : std::runtime_error(message), status(status) {}
  int status = 1;
};

/// The coordinate convention every companion --help states (put it in the
/// footer or in the descriptions of the options that take angles).
inline constexpr const char* kCoordinateConvention =
    "Coordenadas em graus decimais (ou graus, minutos e segundos com N/S e E/W ou L/O); "
    "longitudes positivas a LESTE, como em mapas, GPS e GeoJSON.";

/// Returned by parseArguments when --help or --version was printed: the
/// command has nothing more to do and main returns 0.
inline constexpr int kExitHelp = -1;
/// Exit status of a usage error (unknown option, missing value...).
inline constexpr int kExitUsage = 2;
/// The line after the message of every usage error.
inline constexpr const char* kUseHelp = "Use --help para mais informações.";

/// A usage error found after the parse: `message`, then kUseHelp on a line
/// of its own, with the usage status.
Failure usageFailure(const std::string& message);

/// A CLI11 application with the Portuguese formatter, the default option
/// group "Opções", --help (-h) and --version (-V) printing
/// "<command> <version>" (the version of the CMake project). A CLI::App can
/// be neither copied nor moved, so the configuration lives in this derived
/// class and makeApp returns it by guaranteed elision:
///   auto app = makeApp("ocultacoes-mapa", "Desenha a faixa ...");
class CommandApp : public CLI::App {
 public:
  CommandApp(const std::string& command, const std::string& description);
};

/// A check for a number option between `min` and `max`, shown in the help as
/// "NÚMERO de MIN a MAX". Unlike CLI::Range alone it refuses "nan" (which
/// every comparison lets through) and text that is not a number, each with
/// its own message.
CLI::Validator finiteRange(double min, double max);
/// The range of --alt-min in every command: an apparent altitude, degrees,
/// from -90 to 90 (-90 takes every contact, even below the horizon).
CLI::Validator altitudeRange();
/// A check for a number option that must only be finite: turns away "nan"
/// and "inf", which CLI11 reads as numbers, by the core's parseFiniteNumber
/// (elements/text_fields.hpp); adds nothing to the help.
CLI::Validator finiteNumber();

/// A name given on the command line (--nome, --estrela) goes into every
/// output as it is: a usage Failure "OPTION: o nome não é UTF-8 válido"
/// unless it is well-formed UTF-8.
void requireUtf8Name(std::string_view option, std::string_view name);

/// The processors of this machine, at least 1: the default of --tarefas.
int processorCount();

/// --tarefas N: how many threads share a command's work (1 to 256; default
/// `processorCount()`). Whatever the number, the output is the same.
CLI::Option* addTasksOption(CLI::App& app, int& tasks);

/// A CommandApp; also remembers `command` for runCommand.
CommandApp makeApp(const std::string& command, const std::string& description);

/// Parses the command line. Returns 0 to go on; kExitHelp when help or the
/// version was printed on standard output (1, after a message, when it could
/// not be written); kExitUsage after a one-line
/// Portuguese message and "Use --help para mais informações." on standard
/// error. In main:
///   if (const int status = parseArguments(app, argc, argv)) return status == kExitHelp ? 0 :
///   status;
int parseArguments(CLI::App& app, int argc, const char* const* argv);
/// parseArguments as main wants it, the one exit path of every command: no
/// value to go on; else the status main returns (0 after --help or
/// --version, kExitUsage after a usage error).
///   if (std::optional<int> stop = parseCommandLine(app, argc, argv)) return *stop;
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv);
/// The same over a list of arguments (without the program name) and given
/// streams (for tests and for commands that parse twice).
int parseArguments(CLI::App& app, std::vector<std::string> arguments, std::ostream& out,
                   std::ostream& err);

/// The Portuguese one-line message of a CLI11 parse error.
std::string usageMessage(const CLI::Error& error);

/// Runs the body of a command: a Failure prints "<command>: <message>" on
/// standard error and returns its status; any other std::exception does the
/// same with status 1 (running out of memory as "memória insuficiente").
/// `command` is the name given to the last makeApp.
int runCommand(const std::function<int()>& body);
int runCommand(std::string_view command, const std::function<int()>& body, std::ostream& err);

}  // namespace ocultacoes::companion
