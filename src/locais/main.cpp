// ocultacoes-locais: the local circumstances of an occultation for every
// site of a table, one output row per site, as CSV, JSON or a text table.

#include "companion/format_table.hpp"
#include "locais/locais_command.hpp"

int main(int argc, char** argv) {
  using namespace ocultacoes;
  return companion::runCommandLine(argc, argv, locais::readOptions, locais::run);
}
