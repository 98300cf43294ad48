// ocultacoes: local circumstances of lunar occultations, at a text console.

#include "console/terminal_console.hpp"
#include "dialogue/program.hpp"
#include "dialogue/program_stop.hpp"

int main() {
  using ocultacoes::OutputClosed;
  using ocultacoes::ProgramStop;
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
  } catch (const OutputClosed&) {
    // The reader of the output has gone, while the dialogue ran or while
    // its last lines were written.
    status = ocultacoes::kOutputClosedStatus;
  }
  return status;
}
