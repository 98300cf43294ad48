// ocultacoes-elementos: the elements file of a lunar occultation from the
// ephemeris, with its summary.

#include "companion/format_table.hpp"
#include "elementos/elementos_command.hpp"

int main(int argc, char** argv) {
  using namespace ocultacoes;
  return companion::runCommandLine(argc, argv, elementos::readOptions, elementos::run);
}
