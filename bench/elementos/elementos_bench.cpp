// One event end to end, as ocultacoes-elementos computes it: the closest
// approach found from a date, the shadow axis sampled and fitted, the file
// written and its numbers checked against the exact axis. The ephemeris
// calls dominate. Target: at most 50 ms per event.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "companion/format_table.hpp"
#include "elementos/elementos.hpp"
#include "elementos/elementos_command.hpp"

namespace {

using namespace ocultacoes;

struct Event {
  const char* star;
  double jdUt;  // noon UT of the date a user would give
};
// ELN26JAN, REG26APR, ANT27FEB, ELN26NOV, ALC27AUG.
const Event kEvents[] = {{"Elnath", 2461043.0},
                         {"Regulus", 2461157.0},
                         {"Antares", 2461465.0},
                         {"Elnath", 2461370.0},
                         {"Alcyone", 2461642.0}};

// The computation with the ephemeris open and the catalogue read.
void BM_ComputeEvent(benchmark::State& state) {
  ephemeris::Ephemeris eph;
  ephemeris::StarCatalogue catalogue = ephemeris::StarCatalogue::readFile(eph.cataloguePath());
  const Event& event = kEvents[state.range(0)];
  const ephemeris::StarRecord& star = *catalogue.find(event.star);
  for (auto _ : state) {
    elementos::Event e = elementos::computeEvent(eph, star, event.jdUt, std::nullopt);
    benchmark::DoNotOptimize(e.written.largestArcsec);
  }
  state.SetLabel(event.star);
}
BENCHMARK(BM_ComputeEvent)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The built-in catalogue from its bytes: checksum, records, bounds, names.
// Target: at most 50 ms (optimised build).
void BM_DecodeBuiltInCatalogue(benchmark::State& state) {
  std::ifstream in(ephemeris::builtInCataloguePath(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  for (auto _ : state) {
    ephemeris::StarCatalogue catalogue = ephemeris::StarCatalogue::decode(text);
    benchmark::DoNotOptimize(catalogue.stars().data());
  }
}
BENCHMARK(BM_DecodeBuiltInCatalogue)->Unit(benchmark::kMillisecond);

// The whole command in this process: arguments, ephemeris opened, catalogue
// read, file written through a temporary file and renamed, summary printed
// (to a string here).
void BM_WholeCommand(benchmark::State& state) {
  std::string path = (std::filesystem::temp_directory_path() / "elementos-bench.DAT").string();
  const char* argv[] = {"ocultacoes-elementos", "Regulus",       "2026-04-26", "-o",
                        path.c_str(),           "--sobrescrever"};
  std::ostringstream sink;
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  for (auto _ : state) {
    sink.str("");
    if (companion::runCommandLine(6, argv, elementos::readOptions, elementos::run) != 0)
      state.SkipWithError("the command failed");
  }
  std::cout.rdbuf(saved);
  std::filesystem::remove(path);
}
BENCHMARK(BM_WholeCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
