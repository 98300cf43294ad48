// ocultacoes-reducao: observed timings of lunar occultations reduced to
// O - C against the Moon's mean limb.

#include "companion/format_table.hpp"
#include "reducao/reducao.hpp"

int main(int argc, char** argv) {
  using namespace ocultacoes;
  return companion::runCommandLine(argc, argv, reducao::readOptions, reducao::run);
}
