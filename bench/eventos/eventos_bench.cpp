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
#include "ephemeris/limb_data.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/eventos_run.hpp"
#include "eventos/occultation_search.hpp"
#include "sky/visibility.hpp"

namespace {

using namespace ocultacoes;
using namespace ocultacoes::eventos;

std::vector<companion::GeoSite> yearSites(std::size_t siteCount) {
  std::vector<companion::GeoSite> sites;
  if (siteCount == 1) {
    sites = {{"Sao Paulo", -23.55, -46.63, 760}};
  } else {
    // Sites spread over the inhabited latitudes and every longitude.
    for (std::size_t i = 0; i < siteCount; ++i) {
      double u = (static_cast<double>(i) + 0.5) / static_cast<double>(siteCount);
      double latitude = -55 + 125 * u;
      double longitude = std::fmod(137.50776405 * static_cast<double>(i), 360.0) - 180;
      sites.push_back({"", latitude, longitude, 500});
    }
  }
  return sites;
}

void searchYear(benchmark::State& state, std::size_t siteCount) {
  ephemeris::Ephemeris eph;
  std::vector<ephemeris::StarRecord> stars =
      candidateStars(ephemeris::StarCatalogue::readFile(eph.cataloguePath()).stars(), 99);
  std::vector<companion::GeoSite> sites = yearSites(siteCount);
  SearchRequest request{stars, sites, companion::julianDay({2027, 1, 1}),
                        companion::julianDay({2028, 1, 1})};
  std::size_t events = 0;
  std::size_t conjunctions = 0;
  for (auto _ : state) {
    std::size_t count = 0;
    SearchSummary summary = searchOccultations(eph, request, [&](OccultationEvent&&) { ++count; });
    events = count;
    conjunctions = summary.conjunctions;
    benchmark::DoNotOptimize(count);
  }
  state.counters["estrelas"] = static_cast<double>(stars.size());
  state.counters["conjuncoes"] = static_cast<double>(conjunctions);
  state.counters["ocultacoes"] = static_cast<double>(events);
}

void BM_OneSiteOneYear(benchmark::State& state) {
  searchYear(state, 1);
}
void BM_ThousandSitesOneYear(benchmark::State& state) {
  searchYear(state, 1000);
}

// One contact's visibility estimate, over contacts of every Sun altitude,
// phase and limb (the search makes two for each occultation it finds).
void BM_VisibilityEstimate(benchmark::State& state) {
  std::vector<sky::ContactSky> contacts;
  for (int i = 0; i < 360; ++i) {
    double f = (i % 19) / 18.0;
    bool dark = i % 2 == 0;
    // A dark-limb contact lies more than 90 degrees from the bright limb's middle.
    double pa = dark ? 90.5 + (i * 7) % 179 : (i * 7) % 180 - 90.0;
    contacts.push_back({-60.0 + (i % 37) * 2.5, 5.0 + (i % 17) * 5, 5.0 + (i % 13) * 6, f, 930, pa,
                        0, dark ? sky::Limb::Dark : sky::Limb::Bright, 0.6});
  }
  sky::Telescope scope = sky::telescopeOf(200);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sky::estimateContact(contacts[i], 7.5, scope));
    i = (i + 1) % contacts.size();
  }
}

BENCHMARK(BM_VisibilityEstimate);

// A season as the command runs it: the built-in catalogue to magnitude 8,
// one site, every event predicted; argument 1 adds the real limb at every
// contact (the heights loaded before the timing, as the command loads them
// once).
void BM_SeasonPredicted(benchmark::State& state) {
  ephemeris::Ephemeris eph;
  std::vector<ephemeris::StarRecord> stars;
  for (const ephemeris::StarRecord& s : ephemeris::StarCatalogue::builtIn().stars()) {
    if (s.magnitude <= 8) stars.push_back(s);
  }
  std::vector<companion::GeoSite> sites = yearSites(1);
  SearchRequest request{stars, sites, companion::julianDay({2027, 1, 1}),
                        companion::julianDay({2027, 4, 1})};
  if (state.range(0) == 1) request.limbGrid = &ephemeris::builtInLimbGrid();
  std::size_t events = 0;
  for (auto _ : state) {
    std::size_t count = 0;
    searchOccultations(
        eph, request, [&](OccultationEvent&&) { ++count; }, {},
        [](const OccultationEvent&) { return true; });
    events = count;
  }
  state.counters["ocultacoes"] = static_cast<double>(events);
}

BENCHMARK(BM_OneSiteOneYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonPredicted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandSitesOneYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
