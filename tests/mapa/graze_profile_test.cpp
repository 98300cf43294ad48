// The graze profile on a synthetic Moon: a smooth limb everywhere but one
// mountain 1 km high at the axis angle the graze passes.

#include "mapa/graze_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "elements/element_file.hpp"
#include "limits/limit_walk.hpp"
#include "local/local_circumstances.hpp"
#include "support/map_checks.hpp"
#include "support/process.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kSmoothKm = 0.2725076 * 6378.140;

/// A whole-sphere grid of radius the smooth Moon's, 4 cells a degree, flat
/// but for the cells within `radiusDeg` of the direction (x, y, z), which
/// stand `peakMetres` higher.
sky::LimbGrid moonWithOnePeak(double x, double y, double z, double radiusDeg,
                              std::int16_t peakMetres) {
  const std::uint32_t perDegree = 4;
  std::vector<sky::GridRow> rows;
  std::vector<sky::GridRun> runs;
  std::vector<std::int16_t> heights;
  for (std::uint32_t i = 0; i < 180 * perDegree; ++i) {
    double lat = (90 - (i + 0.5) / perDegree) * kPi / 180;
    auto n =
        static_cast<std::uint32_t>(std::max(1.0, std::round(360.0 * perDegree * std::cos(lat))));
    rows.push_back({n, 0, 1});
    runs.push_back({0, n, 0});
    for (std::uint32_t j = 0; j < n; ++j) {
      double lon = (j + 0.5) * 2 * kPi / n;
      double c =
          std::cos(lat) * std::cos(lon) * x + std::cos(lat) * std::sin(lon) * y + std::sin(lat) * z;
      heights.push_back(std::acos(std::min(c, 1.0)) * 180 / kPi <= radiusDeg ? peakMetres : 0);
    }
  }
  return sky::LimbGrid(perDegree, kSmoothKm, rows, runs, heights);
}

TEST(GrazeProfile, OneMountainGivesAPairOnlyToStationsWithinItsHeightOutside) {
  ElementFileResult read = readElementPath(testing::sourcePath("examples/ANT27FEB.DAT"));
  ASSERT_TRUE(read.elements);
  const ElementSet& e = *read.elements;
  // Seen from the mean Earth, axis position angle 0: the limb at AA lies
  // along (0, -sin AA, cos AA) in the Moon's frame.
  GrazeSkyAt skyAt = [](const companion::GeoSite&, double) {
    return GrazeSky{0, 0, 0, 384400, 180};
  };
  const double latitude = -20.16, longitude = -45;
  const double kmPerDegree = 110.7;
  // On the flat Moon a station inside sees the core's own immersion and
  // emersion (its contact solver, not the profile's samples).
  std::vector<companion::GeoSite> inside;
  for (double km : {0.3, 1.0, 3.0, 30.0}) {
    inside.push_back({"", latitude - km / kmPerDegree, longitude, 0});
  }
  std::optional<GrazeProfile> flat =
      grazeProfile(e, moonWithOnePeak(1, 0, 0, 0, 0), skyAt, latitude, longitude, 0, inside);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->signM, 1);
  // 30 km in, the star is still hidden at both ends of the samples: no
  // sequence is given rather than none seen.
  EXPECT_FALSE(flat->stations.back().withinProfile);
  EXPECT_TRUE(flat->stations.back().events.empty());
  for (std::size_t i = 0; i + 1 < inside.size(); ++i) {
    EXPECT_TRUE(flat->stations[i].withinProfile);
    LocalCircumstances core = computeLocalCircumstances(e, companion::toObserverSite(inside[i]));
    ASSERT_EQ(core.outcome, LocalOutcome::Occulted);
    const std::vector<GrazeEvent>& seen = flat->stations[i].events;
    ASSERT_EQ(seen.size(), 2u) << flat->stations[i].northKm;
    EXPECT_EQ(seen[0].kind, 'D');
    EXPECT_NEAR(seen[0].ut, core.immersion.ut, 0.05 / 3600) << flat->stations[i].northKm;
    EXPECT_EQ(seen[1].kind, 'R');
    EXPECT_NEAR(seen[1].ut, core.emersion.ut, 0.05 / 3600) << flat->stations[i].northKm;
  }
  double aa0 = flat->centreAxisAngleDeg * kPi / 180;
  sky::LimbGrid peak = moonWithOnePeak(0, -std::sin(aa0), std::cos(aa0), 0.3, 1000);

  // How far north a limb 1 km higher puts the limit on the ground here:
  // the core's limit line for a shadow 1 km wider.
  ElementSet wider = e;
  wider.L0 += 1 / 6378.140;
  LimitRow smooth = LimitLine(e, 1, 0).at(-longitude);
  LimitRow raised = LimitLine(wider, 1, 0).at(-longitude);
  ASSERT_EQ(raised.outcome, LimitRowOutcome::Point);
  const double peakKm = (raised.latitude - smooth.latitude) * kmPerDegree;
  EXPECT_GT(peakKm, 1);  // the ground lies oblique to the shadow

  std::vector<companion::GeoSite> stations;
  for (double part : {-0.5, 0.2, 0.5, 0.8, 1.2, 2.0}) {
    stations.push_back({"", flat->latitudeDeg + part * peakKm / kmPerDegree, longitude, 0});
  }
  std::optional<GrazeProfile> g = grazeProfile(e, peak, skyAt, latitude, longitude, 0, stations);
  ASSERT_TRUE(g);
  for (const GrazeStation& s : g->stations) {
    if (s.northKm < 0) {
      EXPECT_EQ(s.events.size(), 2u) << s.northKm;  // the ordinary occultation
    } else if (s.northKm < 0.95 * peakKm) {
      ASSERT_EQ(s.events.size(), 2u) << s.northKm;
      EXPECT_EQ(s.events[0].kind, 'D');
      EXPECT_EQ(s.events[1].kind, 'R');
      // Behind the mountain, about the moment the star passes its axis angle.
      EXPECT_LT(s.events[0].ut, g->centreUt);
      EXPECT_GT(s.events[1].ut, g->centreUt);
      EXPECT_LT(s.events[1].ut - s.events[0].ut, 60.0 / 3600);
    } else {
      EXPECT_TRUE(s.events.empty()) << s.northKm;
    }
  }
  // The flat Moon's profile is the smooth limit; the mountain's top stands
  // its height outside it, and a station there sees two events.
  for (std::size_t k = 0; k < flat->ut.size(); ++k) {
    ASSERT_NEAR(flat->limbKm[k], flat->smoothKm[k], 0.002);
  }
  double top = *std::max_element(g->limbKm.begin(), g->limbKm.end());
  EXPECT_NEAR(top, peakKm, 0.03);
  for (std::size_t b = 0; b < g->bandNorthKm.size(); ++b) {
    double at = g->bandNorthKm[b];
    if (at > 0.05 && at < peakKm - 0.05) {
      EXPECT_EQ(g->bandEvents[b], 2) << at;
    }
    if (at > peakKm + 0.05) {
      EXPECT_EQ(g->bandEvents[b], 0) << at;
    }
  }
}

// The command: the profile of Antares' northern graze near 45 W, with four
// stations read from the standard input, as one SVG picture; without a
// place to look at, a usage error.
TEST(GrazeProfile, TheCommandDrawsTheProfileWithEachStationsEvents) {
  const std::string sites =
      "nome,latitude,longitude,altitude\nA,-20.1709,-45,0\nB,-20.1664,-45,0\n"
      "C,-20.1619,-45,0\nD,-20.1438,-45,0\n";
  const std::string event = testing::sourcePath("examples/ANT27FEB.DAT");
  testing::RunResult r =
      testing::runCommand({OCULTACOES_MAPA, event, "--formato", "perfil", "--locais", "-"}, sites);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(r.out.find("limite norte (lat -20.16"), std::string::npos);
  for (const char* part :
       {"class=\"limite-liso\"", "class=\"limbo-real\"", "class=\"faixa\"", "</svg>\n"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  std::size_t stations = 0;
  for (std::size_t at = 0; (at = r.out.find("class=\"estacao\"", at)) != std::string::npos; ++at) {
    ++stations;
  }
  EXPECT_EQ(stations, 4u);
  // A, 1 km inside the limit, sees the star go and come back.
  EXPECT_NE(r.out.find("<title>D 05:1"), std::string::npos);
  EXPECT_NE(r.out.find("<title>R 05:1"), std::string::npos);
  // The expedition sheet to print ends with the same picture.
  testing::RunResult sheet = testing::runCommand(
      {OCULTACOES_MAPA, event, "--formato", "folha-html", "--locais", "-"}, sites);
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  std::size_t heading = sheet.out.find("<h2>Perfil do limbo</h2>");
  ASSERT_NE(heading, std::string::npos);
  EXPECT_NE(sheet.out.find("class=\"limbo-real\"", heading), std::string::npos);
  EXPECT_LT(heading, sheet.out.rfind("</body></html>"));
  // ... and, to be read on paper, each station's sequence as text.
  EXPECT_NE(sheet.out.find("<p class=\"sequencia\">A (-0.995 km): D 05:1"), std::string::npos);
  testing::RunResult nowhere = testing::runCommand({OCULTACOES_MAPA, event, "--formato", "perfil"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("--centro, --regiao ou --locais"), std::string::npos) << nowhere.err;
}

}  // namespace
}  // namespace ocultacoes::mapa
