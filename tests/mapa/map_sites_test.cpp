// The planning map of a region: its limit lines fed back to ocultacoes-locais
// as sites (m = +-1), sites set at known distances across a limit coloured
// by what they see (the graze zone is the 5 km about a limit), the GeoJSON
// and KML of lines and sites read by GDAL, and a region with 1,000 sites
// drawn within a second.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/map_checks.hpp"
#include "support/sanitized.hpp"

namespace ocultacoes::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kKmPerDegree = 6371.0088 * 3.141592653589793 / 180;
constexpr double kDegree = 3.141592653589793 / 180;
// The map writes positions to 1e-6 degree (0.1 m); locais writes m to 1e-7.
constexpr double kWrittenDistanceTolerance = 2e-6;

// The two regions of about 300 km: around the northern limit of the Antares
// occultation over south-east Brazil, around the southern limit of the
// Alcyone one over southern Italy.
struct Region {
  const char* event;
  const char* date;
  const char* centre;  // "lat,lon"
  double lat, lon;
  const char* limit;  // "norte" or "sul"
};
constexpr Region kRegions[] = {
    {"ANT27FEB", "2027-02-28", "-22.0,-43.0", -22.0, -43.0, "norte"},
    {"ALC27AUG", "2027-08-25", "40.8,16.2", 40.8, 16.2, "sul"},
};

std::vector<std::string> regionArguments(const Region& r) {
  return {OCULTACOES_MAPA, sourcePath(std::string("examples/") + r.event + ".DAT"),
          "--data",        r.date,
          "--centro",      r.centre,
          "--raio",        "150"};
}

struct Vertex {
  double lon, lat, height;
};

// The vertices of one limit line of the region's CSV, within 100 km of its centre.
std::vector<Vertex> limitVertices(const Region& r, const std::string& heights) {
  std::vector<std::string> argv = regionArguments(r);
  argv.insert(argv.end(), {"--formato", "csv", "--altitude", heights});
  RunResult map = runCommand(argv);
  EXPECT_EQ(map.status, 0) << map.err;
  CsvTable table = parseCsv(map.out);
  std::size_t h = table.column("altitude_m");
  std::vector<Vertex> out;
  for (const auto& row : table.rows) {
    double lon = std::stod(row[1]), lat = std::stod(row[2]);
    double dx = (lon - r.lon) * std::cos(r.lat * kDegree) * kKmPerDegree;
    double dy = (lat - r.lat) * kKmPerDegree;
    if (row[0] == r.limit && std::hypot(dx, dy) < 100) {
      out.push_back({lon, lat, std::stod(row[h])});
    }
  }
  return out;
}

TEST(MapaRegionSites, LimitVerticesAreGrazesInLocais) {
  for (const Region& r : kRegions) {
    SCOPED_TRACE(r.event);
    std::vector<Vertex> vertices = limitVertices(r, "0,800");
    // Resampled in the region: hundreds of vertices within 100 km.
    ASSERT_GT(vertices.size(), 200u);
    std::string sites = "nome,latitude,longitude,altitude\n";
    for (std::size_t i = 0; i < vertices.size(); i += 7) {
      char line[128];
      std::snprintf(line, sizeof line, "v%zu,%.6f,%.6f,%g\n", i, vertices[i].lat, vertices[i].lon,
                    vertices[i].height);
      sites += line;
    }
    RunResult local =
        runCommand({OCULTACOES_LOCAIS, sourcePath(std::string("examples/") + r.event + ".DAT"), "-",
                    "--formato", "csv"},
                   sites);
    ASSERT_EQ(local.status, 0) << local.err;
    CsvTable result = parseCsv(local.out);
    std::size_t m = result.column("m");
    double target = std::string(r.limit) == "norte" ? 1 : -1;
    for (const auto& row : result.rows) {
      ASSERT_FALSE(row[m].empty()) << row[0];
      EXPECT_NEAR(std::stod(row[m]), target, kWrittenDistanceTolerance) << row[0];
    }
  }
}

// Sites set across the limit at known distances: within 5 km the map calls
// them grazes and gives the distance, signed by the side ocultacoes-locais
// finds occulted; beyond, what ocultacoes-locais says.
TEST(MapaRegionSites, GrazeZoneIsTheFiveKmAboutALimit) {
  const double offsets[] = {-9, -4.5, -2, -0.5, 0.5, 2, 4.5, 9};  // km, to the left of the line
  for (const Region& r : kRegions) {
    SCOPED_TRACE(r.event);
    std::vector<Vertex> vertices = limitVertices(r, "0");
    ASSERT_GT(vertices.size(), 40u);
    std::string sites = "nome,latitude,longitude,altitude\n";
    std::vector<double> expected;
    for (std::size_t i = 10; i + 10 < vertices.size(); i += vertices.size() / 6) {
      const Vertex& a = vertices[i - 1];
      const Vertex& b = vertices[i + 1];
      double cosLat = std::cos(vertices[i].lat * kDegree);
      double ex = (b.lon - a.lon) * cosLat, ny = b.lat - a.lat;
      double length = std::hypot(ex, ny);
      for (double d : offsets) {
        // The left normal (-north, east) of the line's direction, d km along it.
        double dLat = ex / length * d / kKmPerDegree;
        double dLon = -ny / length * d / (kKmPerDegree * cosLat);
        char line[128];
        std::snprintf(line, sizeof line, "s%zu_%g,%.6f,%.6f,0\n", i, d, vertices[i].lat + dLat,
                      vertices[i].lon + dLon);
        sites += line;
        expected.push_back(std::fabs(d));
      }
    }
    ScratchFolder scratch("mapa-sites");
    fs::path csv = scratch.file(std::string(r.event) + ".csv");
    std::ofstream(csv) << sites;
    std::vector<std::string> argv = regionArguments(r);
    argv.insert(argv.end(), {"--locais", csv.string(), "--formato", "geojson"});
    RunResult map = runCommand(argv);
    RunResult local =
        runCommand({OCULTACOES_LOCAIS, sourcePath(std::string("examples/") + r.event + ".DAT"),
                    csv.string(), "--formato", "csv"});
    ASSERT_EQ(map.status, 0) << map.err;
    ASSERT_EQ(local.status, 0) << local.err;
    std::vector<nlohmann::json> points;
    nlohmann::json doc = nlohmann::json::parse(map.out);
    for (const auto& f : doc["features"]) {
      if (f["geometry"]["type"] == "Point") {
        points.push_back(f["properties"]);
      }
    }
    CsvTable locais = parseCsv(local.out);
    ASSERT_EQ(points.size(), expected.size());
    ASSERT_EQ(locais.rows.size(), expected.size());
    std::size_t outcome = locais.column("resultado");
    for (std::size_t i = 0; i < points.size(); ++i) {
      const nlohmann::json& p = points[i];
      SCOPED_TRACE(p["nome"].get<std::string>());
      EXPECT_EQ(p["resultado"], locais.rows[i][outcome]);
      EXPECT_EQ(p["limite_proximo"], r.limit);
      // Offsets along the local normal of a line sampled every ~0.5 km,
      // positive on the side that sees the occultation.
      bool inside = locais.rows[i][outcome] == "ocultada";
      EXPECT_NEAR(p["distancia_limite_km"].get<double>(), inside ? expected[i] : -expected[i],
                  0.02);
      EXPECT_EQ(p["lado"], inside ? "dentro" : "fora");
      if (expected[i] <= 5) {
        EXPECT_EQ(p["zona"], "rasante");
      } else {
        EXPECT_EQ(p["zona"], locais.rows[i][outcome]);
      }
    }
  }
}

std::string ogrinfo(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/ogrinfo", "-ro", "-al", "-so"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunResult r = runCommand(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::vector<int> featureCounts(const std::string& info) {
  std::vector<int> counts;
  std::regex count("Feature Count: ([0-9]+)");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), count);
       it != std::sregex_iterator(); ++it) {
    counts.push_back(std::stoi((*it)[1]));
  }
  return counts;
}

TEST(MapaRegionSites, GdalReadsTheLinesAndTheSites) {
  if (access("/usr/bin/ogrinfo", X_OK) != 0) {
    GTEST_SKIP() << "ogrinfo is not installed (scripts/setup test installs gdal-bin)";
  }
  ScratchFolder scratch("mapa-gdal");
  fs::path work = scratch.path();
  const Region& r = kRegions[0];
  fs::path sites = work / "locais.csv";
  std::ofstream(sites) << "nome,latitude,longitude,altitude\nA,-21.17,-43.5,0\nB,-21.3,-43.6,0\n"
                          "C,-21.0,-43.4,900\n";
  std::vector<std::string> argv = regionArguments(r);
  argv.insert(argv.end(), {"--locais", sites.string(), "--altitude", "0,800"});
  for (const char* name : {"mapa.geojson", "mapa.kml"}) {
    std::vector<std::string> run = argv;
    run.insert(run.end(), {"-o", (work / name).string()});
    RunResult map = runCommand(run);
    ASSERT_EQ(map.status, 0) << map.err;
  }
  nlohmann::json doc = nlohmann::json::parse(readText((work / "mapa.geojson").string()));
  int lines = 0;
  for (const auto& f : doc["features"]) {
    lines += f["geometry"]["type"] == "LineString" ? 1 : 0;
  }
  EXPECT_EQ(featureCounts(ogrinfo({(work / "mapa.geojson").string()})),
            (std::vector<int>{static_cast<int>(doc["features"].size())}));
  // The plain KML driver (no gx:Track) and LIBKML: the lines of each
  // folder and the three sites.
  for (bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "KML" : "LIBKML");
    std::vector<std::string> options;
    if (plain) {
      options = {"--config", "OGR_SKIP", "LIBKML"};
    }
    options.push_back((work / "mapa.kml").string());
    std::string info = ogrinfo(options);
    std::vector<int> counts = featureCounts(info);
    ASSERT_FALSE(counts.empty()) << info;
    int total = 0;
    for (int c : counts) {
      total += c;
    }
    EXPECT_EQ(counts.back(), 3) << info;  // the Locais folder comes last
    EXPECT_EQ(total, lines + 3) << info;
    EXPECT_NE(info.find("Locais"), std::string::npos);
    if (plain) {
      EXPECT_NE(info.find("Multi Line String"), std::string::npos) << info;
    }
  }
}

// Its time is measured by scripts/bench (a region with 1000 sites).
TEST(MapaRegionSites, ARegionWithAThousandSites) {
  const Region& r = kRegions[0];
  ScratchFolder scratch("mapa-mil");
  fs::path sites = scratch.file("mil.csv");
  {
    std::ofstream out(sites);
    out << "nome,latitude,longitude,altitude\n";
    for (int i = 0; i < 1000; ++i) {
      out << "L" << i << "," << -22.8 + (i / 40) * 0.06 << "," << -44.0 + (i % 40) * 0.05 << ","
          << (i % 5) * 200 << "\n";
    }
  }
  std::vector<std::string> argv = regionArguments(r);
  fs::path svg = sites;
  svg.replace_extension(".svg");
  argv.insert(argv.end(), {"--locais", sites.string(), "-o", svg.string(), "--sobrescrever"});
  RunResult map = runCommand(argv);
  ASSERT_EQ(map.status, 0) << map.err;
  std::string picture = readText(svg.string());
  std::size_t markers = 0;
  for (std::size_t at = picture.find("class=\"local\""); at != std::string::npos;
       at = picture.find("class=\"local\"", at + 1)) {
    ++markers;
  }
  EXPECT_EQ(markers, 1000u);
}

}  // namespace
}  // namespace ocultacoes::testing
