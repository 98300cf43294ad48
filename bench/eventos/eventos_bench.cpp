// A year of occultations from the whole search: the Moon and Sun tracks,
// every candidate star of the built-in catalogue (all magnitudes, within 7
// degrees of the ecliptic), the elements of each conjunction and the local
// circumstances of each site. One core; the ephemeris files are opened once,
// outside the timing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "companion/iso_time.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/eventos_run.hpp"
#include "eventos/occultation_search.hpp"

namespace {

using namespace ocultacoes;
using namespace ocultacoes::eventos;

SearchRequest yearRequest(const ephemeris::Ephemeris& eph, std::size_t siteCount) {
  SearchRequest request;
  request.stars =
      candidateStars(ephemeris::StarCatalogue::readFile(eph.cataloguePath()).stars(), 99);
  request.fromJdUt = companion::julianDay({2027, 1, 1});
  request.toJdUt = companion::julianDay({2028, 1, 1});
  if (siteCount == 1) {
    request.sites = {{"Sao Paulo", -23.55, -46.63, 760}};
  } else {
    // Sites spread over the inhabited latitudes and every longitude.
    for (std::size_t i = 0; i < siteCount; ++i) {
      double u = (static_cast<double>(i) + 0.5) / static_cast<double>(siteCount);
      double latitude = -55 + 125 * u;
      double longitude = std::fmod(137.50776405 * static_cast<double>(i), 360.0) - 180;
      request.sites.push_back({"", latitude, longitude, 500});
    }
  }
  return request;
}

void searchYear(benchmark::State& state, std::size_t siteCount) {
  ephemeris::Ephemeris eph;
  SearchRequest request = yearRequest(eph, siteCount);
  std::size_t events = 0;
  std::size_t conjunctions = 0;
  for (auto _ : state) {
    SearchResult result = searchOccultations(eph, request);
    events = result.events.size();
    conjunctions = result.conjunctions.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["estrelas"] = static_cast<double>(request.stars.size());
  state.counters["conjuncoes"] = static_cast<double>(conjunctions);
  state.counters["ocultacoes"] = static_cast<double>(events);
}

void BM_OneSiteOneYear(benchmark::State& state) { searchYear(state, 1); }
void BM_ThousandSitesOneYear(benchmark::State& state) { searchYear(state, 1000); }

BENCHMARK(BM_OneSiteOneYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandSitesOneYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
