// ocultacoes-eventos: the lunar occultations of catalogue stars seen from one
// or many sites over a span of time.

#include "companion/format_table.hpp"
#include "eventos/eventos_command.hpp"

int main(int argc, char** argv) {
  using namespace ocultacoes;
  return companion::runCommandLine(argc, argv, eventos::readOptions, eventos::run);
}
