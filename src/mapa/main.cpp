// ocultacoes-mapa: the limits and the central line of an occultation path as
// GeoJSON, KML, CSV or an SVG map.

#include "companion/format_table.hpp"
#include "mapa/mapa_command.hpp"

int main(int argc, char** argv) {
  using namespace ocultacoes;
  return companion::runCommandLine(argc, argv, mapa::readOptions, mapa::run);
}
