// ocultacoes: local circumstances of lunar occultations, at a text console.

#include "dialogue/command_line.hpp"

int main(int argc, char** argv) {
  return ocultacoes::runInteractiveCommand(argc, argv);
}
