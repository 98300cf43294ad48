// The interactive program's command line: its two informative options, or
// the dialogue at the terminal with its stops and a closed output.

#include "dialogue/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/terminal_console.hpp"
#include "dialogue/program.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/texts.hpp"

namespace ocultacoes {
namespace {

/// Writes a text on a stream; false when it could not be written whole.
bool put(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

/// The line for an output that cannot be written, from its errno.
std::string outputFailure(int error) {
  namespace texts = ocultacoes::texts;
  std::string line(texts::kOutputWriteFailed);
  switch (error) {
    case ENOSPC:
      return line + std::string(texts::kOutputDiskFull);
    case EDQUOT:
      return line + std::string(texts::kOutputQuotaExceeded);
    case EIO:
      return line + std::string(texts::kOutputIoError);
    case EFBIG:
      return line + std::string(texts::kOutputFileTooLarge);
    default:
      return line + std::string(texts::kOutputSystemError) + std::to_string(error) + "\n";
  }
}

}  // namespace

int runInteractiveCommand(int argc, char** argv) {
  using ocultacoes::OutputClosed;
  using ocultacoes::ProgramStop;
  if (argc > 1) {
    // Only the two informative options; with no argument the program is
    // the interactive dialogue.
    namespace texts = ocultacoes::texts;
    std::string_view argument = argv[1];
    const bool help = argument == texts::kHelpOption || argument == texts::kHelpShortOption;
    const bool version =
        argument == texts::kVersionOption || argument == texts::kVersionShortOption;
    if (argc == 2 && help) {
      return put(stdout, texts::kUsage) ? 0 : 1;
    }
    if (argc == 2 && version) {
      return put(stdout, texts::kVersionLine) ? 0 : 1;
    }
    // Named is the argument that cannot stand there: the second when the
    // first is one of the two options.
    const bool option = help || version;
    const std::string_view refused = option && argc > 2 ? std::string_view(argv[2]) : argument;
    put(stderr, std::string(texts::kBadArgument) + std::string(refused) +
                    std::string(texts::kBadArgumentHint));
    return 2;
  }
  // The console puts the terminal back when it goes, however main is left.
  ocultacoes::TerminalConsole console;
  int status = 0;
  try {
    try {
      ocultacoes::runProgram(console);
    } catch (const ProgramStop& stop) {
      // The elements-file error, the altitude stop or the end of input, from
      // wherever it happened.
      status = ocultacoes::endWithStop(console, stop);
    }
    console.flush();
  } catch (const OutputClosed& closed) {
    // The reader of the output has gone, while the dialogue ran or while
    // its last lines were written: quietly. Any other failed write (a full
    // disk) is said on standard error; the status is the same.
    if (closed.error != EPIPE) put(stderr, outputFailure(closed.error));
    status = ocultacoes::kOutputClosedStatus;
  }
  return status;
}

}  // namespace ocultacoes
