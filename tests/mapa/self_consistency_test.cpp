// The lines of the map fed back as sites: a point of a limit line gives
// |m| = 1 and a contact pair that meets, a point of the central line m = 0,
// for every bundled event at sea level and at 1000 m, both through the
// library and through the two built commands (the map's CSV turned into a
// sites table for ocultacoes-locais).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "companion/coordinates.hpp"
#include "companion/event_input.hpp"
#include "geometry/plane_state.hpp"
#include "local/local_circumstances.hpp"
#include "mapa/path_lines.hpp"
#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

constexpr double kDistanceTolerance = 1e-6;  // shadow radii
// The map writes positions to 1e-6 degree (0.1 m); locais writes m to 1e-7.
constexpr double kWrittenDistanceTolerance = 2e-6;
// A site at a limit sees a graze: the two contacts close on the maximum.
// The contact instants of a graze are ill-conditioned (the distance from
// the shadow's edge is quadratic in time there: 1e-6 radii is 5 s), so they
// meet to a few seconds while both lie on the edge to 1e-6 radii.
constexpr double kGrazeSeconds = 10.0;
constexpr double kEdgeTolerance = 1e-6;  // shadow radii

// The distance of the site from the shadow's axis at t, in shadow radii.
double edgeDistance(const ElementSet& e, const ObserverSite& site, double t) {
  PlaneState p = evaluatePlane(e, site, t);
  return std::hypot(p.u, p.v) / p.L;
}

struct Height {
  const char* text;
  double metres;
};
constexpr Height kHeights[] = {{"0", 0}, {"1000", 1000}};

TEST(SelfConsistency, LinePointsFedBackAsSitesThroughTheLibrary) {
  for (const std::string& name : referencedEvents()) {
    companion::EventInput event =
        companion::readEventInput(sourcePath("examples/" + name + ".DAT"), "");
    for (const Height& h : kHeights) {
      SCOPED_TRACE(name + " at " + h.text + " m");
      mapa::PathOptions options;
      options.heightMetres = h.metres;
      options.stepDeg = 1;
      std::vector<mapa::PathSegment> segments = mapa::computePathLines(event.elements, options);
      int points = 0, grazes = 0;
      double worst = 0, longest = 0;
      for (const mapa::PathSegment& s : segments) {
        double target = mapa::lineTargetM(s.line);
        for (const mapa::PathVertex& v : s.vertices) {
          companion::GeoSite site{"", v.latitude, v.longitudeEast, h.metres};
          ObserverSite observer = companion::toObserverSite(site);
          LocalCircumstances local = computeLocalCircumstances(event.elements, observer);
          ASSERT_TRUE(local.outcome == LocalOutcome::Occulted ||
                      local.outcome == LocalOutcome::NotOcculted)
              << v.longitudeEast << " " << v.latitude;
          EXPECT_NEAR(local.m, target, kDistanceTolerance) << v.longitudeEast << " " << v.latitude;
          worst = std::max(worst, std::fabs(local.m - target));
          EXPECT_NEAR(local.maximum.ut, v.ut, 1e-6);
          ++points;
          if (target != 0 && local.outcome == LocalOutcome::NotOcculted) {
            // Just outside by rounding: a millionth of a degree toward the
            // centre line is inside.
            site.latitude -= target * 1e-6;
            observer = companion::toObserverSite(site);
            local = computeLocalCircumstances(event.elements, observer);
            EXPECT_EQ(local.outcome, LocalOutcome::Occulted)
                << v.longitudeEast << " " << v.latitude;
          }
          if (target != 0 && local.outcome == LocalOutcome::Occulted) {
            ++grazes;
            EXPECT_LT(local.durationHours * 3600, kGrazeSeconds);
            EXPECT_LE(local.immersion.t, local.maximum.t + 1e-6);
            EXPECT_GE(local.emersion.t, local.maximum.t - 1e-6);
            EXPECT_NEAR(edgeDistance(event.elements, observer, local.immersion.t), 1,
                        kEdgeTolerance);
            EXPECT_NEAR(edgeDistance(event.elements, observer, local.emersion.t), 1,
                        kEdgeTolerance);
            longest = std::max(longest, local.durationHours * 3600);
          }
        }
      }
      std::printf(
          "%s at %s m: %d points, worst |m - target| %.2e, %d contact pairs, longest %.2f s\n",
          name.c_str(), h.text, points, worst, grazes, longest);
      EXPECT_GT(points, 50);
    }
  }
}

TEST(SelfConsistency, TheMapsCsvAsASitesTableForLocais) {
  for (const std::string& name : referencedEvents()) {
    std::string file = sourcePath("examples/" + name + ".DAT");
    for (const Height& h : kHeights) {
      SCOPED_TRACE(name + " at " + h.text + " m");
      RunResult map = runCommand(
          {OCULTACOES_MAPA, file, "--formato", "csv", "--passo", "2", "--altitude", h.text});
      ASSERT_EQ(map.status, 0) << map.err;
      CsvTable lines = parseCsv(map.out);
      std::string sites = "nome,latitude,longitude,altitude\n";
      for (const auto& row : lines.rows) {
        sites += row[0] + "," + row[2] + "," + row[1] + "," + h.text + "\n";
      }
      RunResult local = runCommand({OCULTACOES_LOCAIS, file, "-", "--formato", "csv"}, sites);
      ASSERT_EQ(local.status, 0) << local.err;
      CsvTable result = parseCsv(local.out);
      ASSERT_EQ(result.rows.size(), lines.rows.size());
      std::size_t mColumn = result.column("m"), outcome = result.column("resultado");
      std::size_t duration = result.column("duracao_s");
      for (const auto& row : result.rows) {
        double target = row[0] == "norte" ? 1 : row[0] == "sul" ? -1 : 0;
        ASSERT_FALSE(row[mColumn].empty()) << row[0] << " " << row[outcome];
        EXPECT_NEAR(std::stod(row[mColumn]), target, kWrittenDistanceTolerance);
        if (target == 0) {
          EXPECT_EQ(row[outcome], "ocultada");
        } else if (row[outcome] == "ocultada") {
          EXPECT_LT(std::stod(row[duration]), 10.0);  // a chord of 2e-6 radii at most
        }
      }
    }
  }
}

}  // namespace
}  // namespace ocultacoes::testing
