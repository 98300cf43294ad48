// The limit lines of ocultacoes-mapa against the reference limit points of
// the bundled events (tests/reference/*.ref.tsv, computed from an accurate
// ephemeris independently of the elements): the line interpolated at each
// reference longitude where the star stands at least 5 degrees high passes
// within 0.003 degrees of latitude and 0.5 s of UT.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

constexpr double kLatitudeToleranceDeg = 0.003;
constexpr double kTimeToleranceSeconds = 0.5;
constexpr double kLimitMinAltitude = 5;

struct Vertex {
  double lon, lat, ut;
};

// Latitude and UT of a line at a longitude, linear between the two vertices
// of a segment around it; of the segments over that longitude (a line that
// turns back has two), the one nearest the latitude looked for.
std::optional<Vertex> at(const std::vector<std::vector<Vertex>>& segments, double lon,
                         double nearLat) {
  std::optional<Vertex> best;
  for (const auto& s : segments) {
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (s[i - 1].lon <= lon && lon <= s[i].lon) {
        double f = (lon - s[i - 1].lon) / (s[i].lon - s[i - 1].lon);
        Vertex v{lon, s[i - 1].lat + f * (s[i].lat - s[i - 1].lat),
                 s[i - 1].ut + f * (s[i].ut - s[i - 1].ut)};
        if (!best || std::fabs(v.lat - nearLat) < std::fabs(best->lat - nearLat)) {
          best = v;
        }
      }
    }
  }
  return best;
}

TEST(MapaReference, LimitLinesPassThroughTheReferenceLimitPoints) {
  int checked = 0;
  double worstLat = 0, worstSeconds = 0;
  for (const std::string& name : referencedEvents()) {
    SCOPED_TRACE(name);
    ReferenceTable ref = readReferenceTable(sourcePath("tests/reference/" + name + ".ref.tsv"));
    std::string file = sourcePath("examples/" + name + ".DAT");
    RunResult r = runCommand({OCULTACOES_MAPA, file, "--formato", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    CsvTable t = parseCsv(r.out);
    std::map<std::string, std::vector<std::vector<Vertex>>> lines;
    std::string lastKey;
    for (const auto& row : t.rows) {
      std::string key = row[0] + "/" + row[5];
      auto& segments = lines[row[0]];
      if (key != lastKey) {
        segments.emplace_back();
        lastKey = key;
      }
      segments.back().push_back({std::stod(row[1]), std::stod(row[2]), utHours(row[3], file)});
    }
    for (const ReferenceLimit& limit : ref.limits) {
      if (limit.alt < kLimitMinAltitude) {
        continue;
      }
      SCOPED_TRACE((limit.northern ? "norte " : "sul ") + std::to_string(limit.longitudeWest));
      std::optional<Vertex> v =
          at(lines[limit.northern ? "norte" : "sul"], -limit.longitudeWest, limit.latitude);
      ASSERT_TRUE(v) << "the line has no point at this longitude";
      EXPECT_NEAR(v->lat, limit.latitude, kLatitudeToleranceDeg);
      EXPECT_NEAR(v->ut * 3600, limit.ut * 3600, kTimeToleranceSeconds);
      worstLat = std::max(worstLat, std::fabs(v->lat - limit.latitude));
      worstSeconds = std::max(worstSeconds, std::fabs(v->ut - limit.ut) * 3600);
      ++checked;
    }
  }
  std::printf("reference limit points: %d checked, worst %.5f deg, %.3f s\n", checked, worstLat,
              worstSeconds);
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace ocultacoes::testing
