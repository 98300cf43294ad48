#include "reducao/reducao.hpp"

int main(int argc, char** argv) {
  const ocultacoes::reducao::ReadOptions read = ocultacoes::reducao::readOptions(argc, argv);
  if (!read.options) return read.status;
  return ocultacoes::reducao::run(*read.options);
}
