/*
 * Passes the command line to run and returns its exit status.
 */
#include "elementos/elementos.hpp"

int main(int argc, char** argv) {
  return ocultacoes::elementos::run(argc, argv);
}
