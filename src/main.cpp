// ocultacoes: local circumstances of lunar occultations, at a text console.

#include "dialogue/program.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/terminal_console.hpp"

int main() {
  using ocultacoes::ProgramStop;
  // The console puts the terminal back when it goes, however main is left.
  ocultacoes::TerminalConsole console;
  int status = 0;
  try {
    try {
      ocultacoes::runProgram(console);
    } catch (const ProgramStop& stop) {
      // The elements-file error, the altitude stop, the end of input or a
      // closed output, from wherever it happened.
      status = ocultacoes::endWithStop(console, stop);
    }
    console.flush();
  } catch (const ProgramStop& closed) {
    // The output closed while the last lines were written.
    status = closed.exitCode;
  }
  return status;
}
