// The cost of one site of ocultacoes-locais: the sites table read, the local
// circumstances computed and the row written, over sites spread across the
// path of ELN26JAN (occulted, missed and below the horizon alike).

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "../bench_support.hpp"
#include "companion/sites_csv.hpp"
#include "locais/site_result.hpp"
#include "locais/site_writers.hpp"

namespace {

using namespace ocultacoes;

std::string sitesTable(int n) {
  std::string s = "nome,latitude,longitude,altitude\n";
  for (int i = 0; i < n; ++i) {
    s += "local " + std::to_string(i) + "," + std::to_string(-30 + (i % 500) * 0.08) + "," +
         std::to_string(-80 + (i / 500 % 120) * 0.5) + "," + std::to_string(i % 2000) + "\n";
  }
  return s;
}

void BM_LocaisCsv(benchmark::State& state) {
  ElementSet e = bench::loadEvent("ELN26JAN");
  const int n = 10000;
  std::string table = sitesTable(n);
  for (auto _ : state) {
    std::istringstream in(table);
    std::ostringstream out;
    companion::SitesCsvReader reader(in);
    auto writer = locais::makeSiteWriter(locais::SiteFormat::Csv, out,
                                         companion::CalendarDate{2026, 1, 2}, "");
    writer->header();
    while (auto row = reader.next()) {
      writer->row(locais::computeSiteResult(e, *row->site, 0));
    }
    writer->finish();
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LocaisCsv)->Unit(benchmark::kMillisecond);

void BM_LocaisComputeOnly(benchmark::State& state) {
  ElementSet e = bench::loadEvent("ELN26JAN");
  companion::GeoSite site{"Brasilia", -15.7939, -47.8828, 1172};
  for (auto _ : state) {
    benchmark::DoNotOptimize(locais::computeSiteResult(e, site, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocaisComputeOnly);

}  // namespace

BENCHMARK_MAIN();
