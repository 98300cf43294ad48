// The cost of the built-in catalogue: the file read and decoded (what a
// command pays once, at its first search), and the decoding alone.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ephemeris/star_catalogue.hpp"

namespace {

using ocultacoes::ephemeris::builtInCataloguePath;
using ocultacoes::ephemeris::StarCatalogue;

std::string fileBytes() {
  std::ifstream in(builtInCataloguePath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_BuiltInCatalogueRead(benchmark::State& state) {
  for (auto _ : state) {
    StarCatalogue catalogue = StarCatalogue::decode(fileBytes());
    benchmark::DoNotOptimize(catalogue.stars().size());
  }
}
BENCHMARK(BM_BuiltInCatalogueRead)->Unit(benchmark::kMillisecond);

void BM_BuiltInCatalogueDecode(benchmark::State& state) {
  std::string bytes = fileBytes();
  for (auto _ : state) {
    StarCatalogue catalogue = StarCatalogue::decode(bytes);
    benchmark::DoNotOptimize(catalogue.stars().size());
  }
}
BENCHMARK(BM_BuiltInCatalogueDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
