// ocultacoes-mapa on a planet's elements file: the two pairs of limits of the
// disc, in every format. Each limit is checked against the ephemeris
// library itself: at a point of the outer limit the Moon's and the body's
// discs, seen from there, touch from outside at their closest (separation =
// sum of the apparent radii), at a point of the inner limit from inside
// (separation = difference).

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/map_checks.hpp"
#include "support/process.hpp"

namespace ocultacoes::testing {
namespace {

constexpr double kRad = M_PI / 180;
constexpr double kKmPerAu = 149597870.700;
// The Moon's radius of the elements (k = 0.2725076 Earth radii of 6378.140 km)
// and Saturn's equatorial radius (IAU WG, Archinal et al. 2018), km.
constexpr double kMoonRadiusKm = 0.2725076 * 6378.140;
constexpr double kSaturnRadiusKm = 60268;

// The Saturn event of 2036-12-09 (an 18.6" disc) as ocultacoes-elementos
// makes it, once for the whole file.
const std::string& saturnFile() {
  static const std::string path = [] {
    static ScratchFolder dir("mapa-disco");
    std::string file = dir.file("SATURNO-2036-12-09.DAT");
    RunResult r = runCommand({OCULTACOES_ELEMENTOS, "Saturno", "2036-12-09", "-o", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return file;
  }();
  return path;
}

// The topocentric separation of the Moon's and Saturn's centres minus the
// sum (outer) or the difference (inner) of their apparent radii, arcseconds,
// at its least within five minutes of `jdUt`, from the library alone (its
// topocentric apparent places, with the elements' TT - UT).
double tangencyArcsec(double latitude, double longitudeEast, double jdUt, bool outer,
                      double deltaTSeconds) {
  swe_set_ephe_path(const_cast<char*>(OCULTACOES_EPHE_DIR));
  swe_set_delta_t_userdef(deltaTSeconds / 86400);
  swe_set_topo(longitudeEast, latitude, 0);
  auto gap = [&](double jd) {
    double moon[6], saturn[6];
    char error[AS_MAXCH] = "";
    const int32 flags = SEFLG_SWIEPH | SEFLG_TOPOCTR | SEFLG_EQUATORIAL;
    EXPECT_GE(swe_calc_ut(jd, SE_MOON, flags, moon, error), 0) << error;
    EXPECT_GE(swe_calc_ut(jd, SE_SATURN, flags, saturn, error), 0) << error;
    double a1 = moon[0] * kRad, d1 = moon[1] * kRad, a2 = saturn[0] * kRad, d2 = saturn[1] * kRad;
    double h = std::sin((d2 - d1) / 2) * std::sin((d2 - d1) / 2) +
               std::cos(d1) * std::cos(d2) * std::sin((a2 - a1) / 2) * std::sin((a2 - a1) / 2);
    double separation = 2 * std::asin(std::sqrt(h));
    double moonRadius = std::asin(kMoonRadiusKm / (moon[2] * kKmPerAu));
    double saturnRadius = std::asin(kSaturnRadiusKm / (saturn[2] * kKmPerAu));
    return (separation - (outer ? moonRadius + saturnRadius : moonRadius - saturnRadius)) / kRad *
           3600;
  };
  // Golden-section search of the least gap.
  double lo = jdUt - 5.0 / 1440, hi = jdUt + 5.0 / 1440;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 60; ++i) {
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    (gap(a) < gap(b) ? hi : lo) = (gap(a) < gap(b) ? b : a);
  }
  double least = gap((lo + hi) / 2);
  swe_set_delta_t_userdef(SE_DELTAT_AUTOMATIC);
  swe_close();
  return least;
}

double julianDayOf(const std::string& iso) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  EXPECT_EQ(
      std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%lfZ", &year, &month, &day, &hour, &minute, &second),
      6)
      << iso;
  return swe_julday(year, month, day, hour + minute / 60.0 + second / 3600, SE_GREG_CAL);
}

TEST(MapaDisc, EachLimitIsWhereTheLibrarySeesTheDiscsTouch) {
  RunResult r = runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", "geojson"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json map = nlohmann::json::parse(r.out);
  std::map<std::string, int> checked;
  double worst[2] = {0, 0};  // outer, inner
  for (const nlohmann::json& f : map["features"]) {
    const nlohmann::json& p = f["properties"];
    std::string line = p["linha"];
    const nlohmann::json& xy = f["geometry"]["coordinates"];
    if (line == "central" || !p["acima_alt_min"].get<bool>() || xy.size() < 9) {
      continue;
    }
    bool outer = line.ends_with("-externo");
    ASSERT_TRUE(outer || line.ends_with("-interno")) << line;
    // Three vertices spread along each segment, the body well up.
    for (std::size_t i : {xy.size() / 4, xy.size() / 2, 3 * xy.size() / 4}) {
      if (p["altitudes"][i].get<double>() < 10) {
        continue;
      }
      SCOPED_TRACE(line + " at " + xy[i].dump());
      double gap = tangencyArcsec(xy[i][1], xy[i][0], julianDayOf(p["times"][i]), outer, 69.2);
      // 0.25" is 460 m at the Moon, the accuracy of the centre's elements
      // (their fit's residual is 0.12"); the outer and inner limits are
      // 18.6" apart, and at neighbouring points both err alike (measured:
      // within 0.01").
      EXPECT_NEAR(gap, 0, 0.25);
      worst[outer ? 0 : 1] = std::max(worst[outer ? 0 : 1], std::fabs(gap));
      ++checked[line];
    }
  }
  for (const char* line : {"norte-externo", "sul-externo", "norte-interno", "sul-interno"}) {
    EXPECT_GT(checked[line], 0) << line;
  }
  RecordProperty("worst_outer_arcsec", std::to_string(worst[0]));
  RecordProperty("worst_inner_arcsec", std::to_string(worst[1]));
}

// Every format names the two pairs of limits apart; the sheet and the
// profile take one of them by --limite.
TEST(MapaDisc, EveryFormatTellsTheFourLimitsApart) {
  const struct {
    const char* format;
    std::vector<std::string> texts;
  } kCases[] = {
      {"csv",
       {"\nnorte-externo,", "\nsul-externo,", "\nnorte-interno,", "\nsul-interno,", "\ncentral,"}},
      {"geojson",
       {"\"linha\":\"norte-externo\"", "\"linha\":\"sul-interno\"", "\"limites_do_disco\""}},
      {"kml",
       {"<Folder><name>Limite norte externo (parte do disco coberta)</name>",
        "<Folder><name>Limite sul interno (disco todo coberto)</name>",
        "<Style id=\"norte-interno\">", "<styleUrl>#sul-externo</styleUrl>"}},
      {"gpx",
       {"<name>Limite norte interno (disco todo coberto) 1</name><type>norte-interno</type>",
        "<type>sul-externo</type>"}},
      {"svg",
       {"class=\"linha-norte-externo\"", "class=\"linha-sul-interno\"",
        ">Limite norte externo (parte do disco coberta)<",
        ">Limite sul interno (disco todo coberto)<", ">Corpo: Saturno<"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    RunResult r = runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", c.format});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& text : c.texts) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
    // No line of the centre's own limits: only the disc's.
    EXPECT_EQ(r.out.find("\nnorte,"), std::string::npos);
    EXPECT_EQ(r.out.find("\"linha\":\"norte\""), std::string::npos);
  }
}

// A station is placed by the nearest of the four limits: 1 km inside the
// southern inner limit is a graze of the whole disc's limit; halfway
// between the two southern limits the disc is partly covered.
TEST(MapaDisc, AStationIsPlacedByTheNearestOfTheFourLimits) {
  ScratchFolder dir("mapa-disco-locais");
  std::string sites = dir.file("equipe.csv");
  writeText(sites, "nome,latitude,longitude\nperto,36.2392,-10\nmeio,36.05,-10\n");
  RunResult r =
      runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", "geojson", "--locais", sites});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json map = nlohmann::json::parse(r.out);
  std::map<std::string, nlohmann::json> stations;
  for (const nlohmann::json& f : map["features"]) {
    if (f["geometry"]["type"] == "Point") {
      stations[f["properties"]["nome"].get<std::string>()] = f["properties"];
    }
  }
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations["perto"]["limite_proximo"], "sul-interno");
  EXPECT_EQ(stations["perto"]["zona"], "rasante");
  EXPECT_EQ(stations["perto"]["lado"], "dentro");
  EXPECT_NEAR(stations["perto"]["distancia_limite_km"].get<double>(), 0.9, 0.2);
  EXPECT_EQ(stations["meio"]["resultado"], "ocultada");
  EXPECT_EQ(stations["meio"]["zona"], "ocultada");
  EXPECT_GT(std::fabs(stations["meio"]["distancia_limite_km"].get<double>()), 10);
}

TEST(MapaDisc, TheSheetOfAnInnerLimitLiesOnIt) {
  // A region about a point of the southern inner limit.
  RunResult csv = runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  CsvTable table = parseCsv(csv.out);
  std::size_t line = table.column("linha"), lat = table.column("latitude"),
              lon = table.column("longitude");
  std::string centre;
  for (const std::vector<std::string>& row : table.rows) {
    if (row[line] == "sul-interno" && std::stod(row[lon]) == -10) {
      centre = row[lat] + "," + row[lon];
    }
  }
  ASSERT_FALSE(centre.empty());
  RunResult sheet =
      runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", "folha-json", "--limite",
                  "sul-interno", "--centro", centre, "--raio", "20", "--passo", "0.05"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  nlohmann::json records = nlohmann::json::parse(sheet.out);
  EXPECT_EQ(records["folha"]["limite"], "sul-interno");
  // The heading's visibility is the disc's (Saturn's V about 0.5).
  EXPECT_NEAR(records["folha"]["estrela"]["magnitude"].get<double>(), 0.5, 0.2);
  EXPECT_TRUE(records["folha"]["visibilidade"].is_object()) << records["folha"].dump();
  ASSERT_FALSE(records["limite"].empty());
  const nlohmann::json& row = records["limite"][records["limite"].size() / 2];
  EXPECT_NEAR(
      tangencyArcsec(row["latitude"], row["longitude"], julianDayOf(row["ut"]), false, 69.2), 0,
      0.2);
  RunResult text = runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", "folha", "--limite",
                               "sul-interno", "--centro", centre, "--raio", "20"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("LIMITE SUL-INTERNO"), std::string::npos) << text.out.substr(0, 400);

  RunResult profile = runCommand({OCULTACOES_MAPA, saturnFile(), "--formato", "perfil", "--limite",
                                  "sul-interno", "--centro", centre, "--raio", "10"});
  ASSERT_EQ(profile.status, 0) << profile.err;
  EXPECT_NE(profile.out.find("— limite interno (disco todo coberto)"), std::string::npos);

  // A star's file has no disc: its limits are asked as before.
  RunResult star = runCommand({OCULTACOES_MAPA, sourcePath("examples/ANT27FEB.DAT"), "--formato",
                               "folha", "--limite", "norte-interno"});
  EXPECT_EQ(star.status, 2);
  EXPECT_NE(star.err.find("planeta"), std::string::npos) << star.err;
}

}  // namespace
}  // namespace ocultacoes::testing
