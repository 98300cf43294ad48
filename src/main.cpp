// ocultacoes: local circumstances of lunar occultations, at a text console.

#include "dialogue/program.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/terminal_console.hpp"

int main() {
  ocultacoes::TerminalConsole console;
  try {
    int status = ocultacoes::runProgram(console);
    console.flush();
    return status;
  } catch (const ocultacoes::ProgramStop& stop) {
    // The output closed while the last lines were written.
    return stop.exitCode;
  }
}
