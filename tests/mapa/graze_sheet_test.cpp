// The expedition sheet of a real graze (a V 9.8 star over Recife, 2027-06-08,
// southern limit): its limit points fed to ocultacoes-locais, the shift of
// the line for 100 m of height against the core's line at that height, a
// station outside with its closest approach against the ephemeris, the
// heading's Moon against the textbook formulas, the printed widths and the
// GPX read by GDAL.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "companion/iso_time.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "sky/vector3.hpp"
#include "support/browser.hpp"
#include "support/files.hpp"
#include "support/map_checks.hpp"
#include "support/process.hpp"

namespace ocultacoes::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kKmPerDegree = 6371.0088 * 3.141592653589793 / 180;
constexpr double kDegree = 3.141592653589793 / 180;
constexpr const char* kStar = "J090307.69+162039.2";

std::string recife() {
  return sourcePath("tests/mapa/data/J090307691620392-2027-06-08.DAT");
}

RunResult sheet(std::vector<std::string> extra) {
  std::vector<std::string> argv = {OCULTACOES_MAPA, recife(), "--centro", "-8.05,-34.9",
                                   "--raio",        "3",      "--limite", "sul"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return runCommand(argv);
}

json sheetJson(std::vector<std::string> extra) {
  extra.insert(extra.end(), {"--formato", "folha-json"});
  RunResult r = sheet(extra);
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

// Every row of the table, at 120 m and stepped either way, is a point where
// ocultacoes-locais puts a site of that height on the limit, m = -1.
TEST(GrazeSheet, TheLimitRowsAreOnTheLimitForLocais) {
  for (const char* stepIn : {"longitude", "latitude"}) {
    SCOPED_TRACE(stepIn);
    json doc = sheetJson({"--altitude", "120", "--passo", "0.002", "--passo-em", stepIn});
    const json& rows = doc["limite"];
    ASSERT_GE(rows.size(), 10u);
    std::string sites = "nome,latitude,longitude,altitude\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      double lat = rows[i]["latitude"], lon = rows[i]["longitude"];
      double gridded = std::string(stepIn) == "latitude" ? lat : lon;
      EXPECT_NEAR(std::remainder(gridded, 0.002), 0, 1e-9) << gridded;
      sites += fmt::format("p{},{:.5f},{:.5f},120\n", i, lat, lon);
    }
    ScratchFolder scratch("folha-locais");
    writeText(scratch.file("pontos.csv"), sites);
    RunResult local =
        runCommand({OCULTACOES_LOCAIS, recife(), scratch.file("pontos.csv"), "--formato", "csv"});
    ASSERT_EQ(local.status, 0) << local.err;
    CsvTable table = parseCsv(local.out);
    ASSERT_EQ(table.rows.size(), rows.size());
    std::size_t m = table.column("m");
    for (const auto& row : table.rows) {
      EXPECT_NEAR(std::stod(row[m]), -1, 1e-5) << row[0];
    }
  }
}

// The line for 100 m more height is the sea-level line moved 100 tan z
// toward the Moon's azimuth: the core's two lines stand as far apart as that
// move's component across them, within 5 % of the move.
TEST(GrazeSheet, TheShiftFor100MetresIsTheCoresLineAtThatHeight) {
  json low = sheetJson({"--altitude", "0", "--passo", "0.005"});
  json high = sheetJson({"--altitude", "100", "--passo", "0.005"});
  ASSERT_EQ(low["limite"].size(), high["limite"].size());
  const json& a = low["limite"];
  for (std::size_t i = 1; i + 1 < a.size(); ++i) {
    const json& r = a[i];
    ASSERT_EQ(r["longitude"], high["limite"][i]["longitude"]);
    double cosLat = std::cos(r["latitude"].get<double>() * kDegree);
    double ex = (a[i + 1]["longitude"].get<double>() - a[i - 1]["longitude"].get<double>()) *
                cosLat * kKmPerDegree;
    double ny =
        (a[i + 1]["latitude"].get<double>() - a[i - 1]["latitude"].get<double>()) * kKmPerDegree;
    double length = std::hypot(ex, ny);
    // Across the line: the left normal (-north, east).
    double shift = r["desvio_100m_m"].get<double>() / 1000;
    double azimuth = r["az_lua"].get<double>() * kDegree;
    double predicted = (shift * std::sin(azimuth) * -ny + shift * std::cos(azimuth) * ex) / length;
    double northKm =
        (high["limite"][i]["latitude"].get<double>() - r["latitude"].get<double>()) * kKmPerDegree;
    double core = northKm * ex / length;
    EXPECT_NEAR(core, predicted, 0.05 * shift) << i;
    EXPECT_NEAR(r["desvio_100m_m"].get<double>(), 100 * r["tan_z"].get<double>(), 0.1);
  }
}

// The least angle between the star and the Moon's limb seen from a site at
// an instant, arcseconds, from the ephemeris alone: the star's apparent
// place, the Moon's topocentric direction aberrated as for the star, its
// semi-diameter k R / d.
// The geocentric place of a site at sea level, km, equator and equinox of date.
sky::Vec3 siteKm(const ephemeris::Ephemeris& eph, double jdUt, double latitude, double longitude) {
  double theta = (eph.siderealTimeDeg(jdUt) + longitude) * kDegree;
  double u = std::atan(0.99664719 * std::tan(latitude * kDegree));
  return {6378.14 * std::cos(u) * std::cos(theta), 6378.14 * std::cos(u) * std::sin(theta),
          6378.14 * 0.99664719 * std::sin(u)};
}

double limbGapArcsec(const ephemeris::Ephemeris& eph, const ephemeris::StarRecord& star,
                     double jdUt, double latitude, double longitude, double deltaT) {
  double jdTt = jdUt + deltaT / 86400;
  ephemeris::StarPlace place = eph.starPlace(star, jdTt);
  sky::Vec3 site = siteKm(eph, jdUt, latitude, longitude);
  sky::Vec3 moon = ephemeris::turnAsStar(place, eph.moonKm(jdTt)) - site;
  double d = sky::norm(moon);
  double separation = std::acos(sky::dot(sky::unit(moon), place.apparent));
  double semiDiameter = std::asin(0.2725076 * 6378.14 / d);
  return (separation - semiDiameter) / kDegree * 3600;
}

// Stations 0.5 km either side of mid-graze: the one inside has its
// contacts; the one outside its distance from the limit and the star's
// least distance from the limb, which the ephemeris gives too.
TEST(GrazeSheet, AStationOutsideGetsItsClosestApproach) {
  json plain = sheetJson({"--passo", "0.002"});
  const json& rows = plain["limite"];
  ASSERT_GE(rows.size(), 20u);
  std::size_t i = rows.size() / 2;
  double lat = rows[i]["latitude"], lon = rows[i]["longitude"];
  double cosLat = std::cos(lat * kDegree);
  double ex =
      (rows[i + 1]["longitude"].get<double>() - rows[i - 1]["longitude"].get<double>()) * cosLat;
  double ny = rows[i + 1]["latitude"].get<double>() - rows[i - 1]["latitude"].get<double>();
  double length = std::hypot(ex, ny);
  // The southern limit: the shadow lies north of it.
  double sign = ex > 0 ? 1 : -1;
  std::string sites = "nome,latitude,longitude,altitude\n";
  for (double d : {0.5, -0.5}) {
    double dLat = sign * ex / length * d / kKmPerDegree;
    double dLon = -sign * ny / length * d / (kKmPerDegree * cosLat);
    sites += fmt::format("{},{:.7f},{:.7f},0\n", d > 0 ? "dentro" : "fora", lat + dLat, lon + dLon);
  }
  ScratchFolder scratch("folha-estacoes");
  writeText(scratch.file("equipe.csv"), sites);
  json doc = sheetJson({"--passo", "0.002", "--locais", scratch.file("equipe.csv")});
  const json& stations = doc["estacoes"];
  ASSERT_EQ(stations.size(), 2u);
  const json& in = stations[0];
  const json& out = stations[1];
  EXPECT_EQ(in["lado"], "dentro");
  EXPECT_TRUE(in["imersao"].is_string() && in["emersao"].is_string()) << in;
  EXPECT_TRUE(in["aproximacao_arcsec"].is_null());
  EXPECT_EQ(out["lado"], "fora");
  EXPECT_TRUE(out["imersao"].is_null());
  EXPECT_NEAR(out["distancia_limite_km"].get<double>(), -0.5, 0.015);
  EXPECT_NEAR(out["aproximacao_m"].get<double>(), 500, 15);

  ephemeris::Ephemeris eph;
  const ephemeris::StarRecord* star = ephemeris::StarCatalogue::builtIn().find(kStar);
  ASSERT_NE(star, nullptr);
  double jdUt = companion::parseIsoInstant(out["maxima"].get<std::string>()).value();
  double gap = limbGapArcsec(eph, *star, jdUt, out["latitude"], out["longitude"], 69.2);
  EXPECT_GT(gap, 0.1);
  EXPECT_NEAR(out["aproximacao_arcsec"].get<double>(), gap, 0.03 * gap);
}

// The heading's Moon against the textbook, seen from mid-graze: the sunlit
// fraction from the elongation and the distances, the bright limb's position angle
// chi = atan2(cos d0 sin(a0 - a), sin d0 cos d - cos d0 sin d cos(a0 - a))
// and the cusp angle |PA - chi| - 90, the axis angle from the ecliptic's
// pole; a 22 % Moon's bright limb warned, and the star too faint for it.
// The Moon from a site, by the textbook formulas on the ephemeris' geocentric
// vectors (Meeus, Astronomical Algorithms, ch. 48): its topocentric right
// ascension and declination (radians), the phase angle i (radians) from
// the elongation psi, and the position angle chi of the bright limb's
// middle, degrees, from tan chi = cos d0 sin(a0 - a) / (sin d0 cos d -
// cos d0 sin d cos(a0 - a)).
struct TextbookMoon {
  double ra, dec, phaseAngle, brightLimbDeg;
};

TextbookMoon textbookMoon(const ephemeris::Ephemeris& eph, double jdUt, double deltaT,
                          double latitude, double longitude) {
  double jdTt = jdUt + deltaT / 86400;
  sky::Vec3 site = siteKm(eph, jdUt, latitude, longitude);
  sky::Vec3 moon = eph.moonKm(jdTt) - site, sun = eph.sunKm(jdTt) - site;
  auto raDec = [](sky::Vec3 v, double& ra, double& dec) {
    ra = std::atan2(v.y, v.x);
    dec = std::atan2(v.z, std::hypot(v.x, v.y));
  };
  double a, d, a0, d0;
  raDec(moon, a, d);
  raDec(sun, a0, d0);
  double cosPsi = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a0 - a);
  double psi = std::acos(cosPsi);
  double R = sky::norm(sun), delta = sky::norm(moon);
  double i = std::atan2(R * std::sin(psi), delta - R * std::cos(psi));
  double chi =
      std::atan2(std::cos(d0) * std::sin(a0 - a),
                 std::sin(d0) * std::cos(d) - std::cos(d0) * std::sin(d) * std::cos(a0 - a)) /
      kDegree;
  return {a, d, i, chi};
}

TEST(GrazeSheet, TheHeadingGivesTheMoonAndWarnsOfTheBrightLimb) {
  json doc = sheetJson({});
  const json& f = doc["folha"];
  const json& mid = f["meio"];
  ASSERT_TRUE(mid.is_object());
  ephemeris::Ephemeris eph;
  double jdUt = companion::parseIsoInstant(mid["ut"].get<std::string>()).value();
  double jdTt = jdUt + 69.2 / 86400;
  TextbookMoon moon = textbookMoon(eph, jdUt, 69.2, mid["latitude"], mid["longitude"]);
  double a = moon.ra, d = moon.dec;
  EXPECT_NEAR(f["fracao_iluminada"].get<double>(), (1 + std::cos(moon.phaseAngle)) / 2, 0.004);
  EXPECT_EQ(f["fase"], "crescente");
  double chi = moon.brightLimbDeg;
  double gap = std::fabs(std::remainder(mid["ap"].get<double>() - chi, 360.0));
  EXPECT_NEAR(mid["ac"].get<double>(), gap - 90, 0.3);
  EXPECT_LT(mid["ac"].get<double>(), 0);
  EXPECT_EQ(f["limbo_meio"], "iluminado");
  // The Moon's axis lies within I + the physical libration (under 1.6
  // degrees) of the ecliptic's pole: P from the pole's position angle at the
  // Moon (pole at RA 270, Dec 90 - obliquity), AA = PA - P.
  double eps = eph.obliquityDeg(jdTt) * kDegree;
  double ap = 270 * kDegree, dp = (90 * kDegree - eps);
  double poleP =
      std::atan2(std::cos(dp) * std::sin(ap - a),
                 std::sin(dp) * std::cos(d) - std::cos(dp) * std::sin(d) * std::cos(ap - a)) /
      kDegree;
  double axis = mid["ap"].get<double>() - mid["aa"].get<double>();
  EXPECT_LT(std::fabs(std::remainder(axis - poleP, 360.0)), 1.6) << axis << " " << poleP;
  EXPECT_NEAR(std::remainder(mid["watts"].get<double>() - mid["aa"].get<double>(), 360.0), 0.2,
              0.011);
  // Hopeless in 20 cm: a V 9.8 star at the bright limb of a 22 % Moon.
  EXPECT_EQ(f["avisos"][0], "limbo iluminado");
  EXPECT_EQ(f["avisos"][1].get<std::string>().rfind("invisível com 200 mm", 0), 0u) << f["avisos"];
  EXPECT_LT(f["visibilidade"]["folga"].get<double>(), 0);
  EXPECT_EQ(f["estrela"]["magnitude"], 9.8);
}

// The printed sheet keeps within 100 columns; CSV and JSON carry the same
// records under the prediction line's keys.
TEST(GrazeSheet, TheFormatsHoldTheSameRecordsAndTheTextFitsTheLine) {
  ScratchFolder scratch("folha-formatos");
  writeText(scratch.file("equipe.csv"),
            "nome,latitude,longitude,altitude\nAlto da Sé,-8.0140,-34.8510,60\n"
            "Boa Viagem,-8.1200,-34.9000,5\n");
  std::vector<std::string> common = {"--passo", "0.005", "--locais", scratch.file("equipe.csv")};
  json doc = sheetJson(common);
  std::vector<std::string> text = common, csv = common;
  text.insert(text.end(), {"--formato", "folha"});
  csv.insert(csv.end(), {"--formato", "folha-csv"});
  RunResult printed = sheet(text);
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::istringstream lines(printed.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::size_t width = 0;
    for (unsigned char c : line) {
      width += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    EXPECT_LE(width, 100u) << line;
  }
  EXPECT_GT(count, doc["limite"].size() + doc["estacoes"].size());
  EXPECT_NE(printed.out.find("Alto da Sé"), std::string::npos);
  RunResult asCsv = sheet(csv);
  ASSERT_EQ(asCsv.status, 0) << asCsv.err;
  CsvTable table = parseCsv(asCsv.out);
  // The limit's rows, the stations', then the profile's samples, the
  // stations' events and the histogram's bands.
  const json& profile = doc["perfil"];
  ASSERT_TRUE(profile.is_object());
  std::size_t events = 0;
  for (const json& s : profile["sequencias"]) {
    events += s["eventos"].size();
  }
  ASSERT_EQ(table.rows.size(), doc["limite"].size() + 2 + profile["amostras"].size() + events +
                                   profile["histograma"].size());
  for (const char* key : {"latitude", "longitude", "ut", "ap", "aa", "ac", "watts"}) {
    std::size_t c = table.column(key);
    const json& value = doc["limite"][0][key];
    EXPECT_EQ(table.rows[0][c], value.is_string() ? value.get<std::string>()
                                : value.is_null() ? ""
                                                  : value.dump())
        << key;
  }
  std::size_t lastStation = doc["limite"].size() + 1;
  EXPECT_EQ(table.rows[lastStation][table.column("registro")], "estacao");
  EXPECT_EQ(table.rows[lastStation][table.column("lado")], "fora");
  const json& sample = profile["amostras"][7];
  const auto& sampleRow = table.rows[lastStation + 1 + 7];
  EXPECT_EQ(sampleRow[table.column("registro")], "perfil");
  for (const char* key : {"ut", "km_limbo_liso", "km_limbo_real", "ap", "iluminado"}) {
    const json& value = sample[key];
    EXPECT_EQ(sampleRow[table.column(key)],
              value.is_string() ? value.get<std::string>() : value.dump())
        << key;
  }
  EXPECT_EQ(table.rows.back()[table.column("registro")], "faixa");
  EXPECT_EQ(table.rows.back()[table.column("eventos")],
            profile["histograma"].back()["eventos"].dump());
  // The printed sheet: the profile's table, each station's sequence, the bands.
  for (const char* part : {"Perfil do limbo ao longo do limite sul", "Sequência prevista",
                           "Alto da Sé (", "Eventos por faixa de 0,1 km"}) {
    EXPECT_NE(printed.out.find(part), std::string::npos) << part;
  }
}

// Northern graze of Antares at 9 W, 2027-02-28: the graze point lies about
// a degree from the north cusp, so the profile's sweep of position angles
// runs from the bright limb into the dark. Each sample is marked sunlit
// exactly when its position angle lies within 90 degrees of the bright
// limb's middle computed here from the Sun and the Moon by the textbook
// formula.
TEST(GrazeSheet, TheProfileIsSunlitWhereTheSunLightsTheLimb) {
  std::string event = sourcePath("examples/ANT27FEB.DAT");
  RunResult r = runCommand({OCULTACOES_MAPA, event, "--centro", "-35.98,-9", "--raio", "5",
                            "--limite", "norte", "--formato", "folha-json"});
  ASSERT_EQ(r.status, 0) << r.err;
  json doc = json::parse(r.out);
  const json& p = doc["perfil"];
  ASSERT_TRUE(p.is_object());
  EXPECT_EQ(p["limite"], "norte");
  ephemeris::Ephemeris eph;
  double jdUt = companion::parseIsoInstant(p["ut_meio"].get<std::string>()).value();
  TextbookMoon moon = textbookMoon(eph, jdUt, 69.2, p["latitude"], p["longitude"]);
  EXPECT_NEAR(std::remainder(p["ap_limbo_iluminado"].get<double>() - moon.brightLimbDeg, 360.0), 0,
              0.05);
  int lit = 0, dark = 0;
  for (const json& sample : p["amostras"]) {
    double fromMiddle =
        std::fabs(std::remainder(sample["ap"].get<double>() - moon.brightLimbDeg, 360.0));
    if (std::fabs(fromMiddle - 90) < 0.05) {
      continue;  // on the terminator, within the test's own error
    }
    bool sunlit = sample["iluminado"].get<bool>();
    EXPECT_EQ(sunlit, fromMiddle < 90) << sample["ut"] << " " << sample["ap"];
    (sunlit ? lit : dark) += 1;
  }
  EXPECT_GT(lit, 100);
  EXPECT_GT(dark, 100);
}

// The lines and the stations in a GPX that GDAL reads: tracks with a time at
// every point, waypoints with theirs.
TEST(GrazeSheet, GdalReadsTheGpxTracksWaypointsAndTimes) {
  if (access("/usr/bin/ogrinfo", X_OK) != 0) {
    GTEST_SKIP() << "ogrinfo is not installed (scripts/setup test installs gdal-bin)";
  }
  ScratchFolder scratch("mapa-gpx");
  writeText(scratch.file("equipe.csv"),
            "nome,latitude,longitude,altitude\nE1,-8.0600,-34.9,10\nE2,-8.0450,-34.9,10\n");
  RunResult map =
      runCommand({OCULTACOES_MAPA, recife(), "--centro", "-8.05,-34.9", "--raio", "3", "--locais",
                  scratch.file("equipe.csv"), "-o", scratch.file("rasante.gpx")});
  ASSERT_EQ(map.status, 0) << map.err;
  RunResult info = runCommand({"/usr/bin/ogrinfo", "-ro", "-al", scratch.file("rasante.gpx")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Layer name: waypoints"), std::string::npos);
  EXPECT_NE(info.out.find("Layer name: tracks"), std::string::npos);
  EXPECT_NE(info.out.find("Layer name: track_points"), std::string::npos);
  EXPECT_NE(info.out.find("name (String) = E1"), std::string::npos);
  EXPECT_NE(info.out.find("name (String) = Limite sul 1"), std::string::npos);
  EXPECT_NE(info.out.find("desc (String) = ocultada: D 2027-06-08T22:3"), std::string::npos);
  // The limit passes Recife at 22:37 UT: its points and the stations' times.
  EXPECT_NE(info.out.find("time (DateTime) = 2027/06/08 22:37:"), std::string::npos);
  EXPECT_NE(info.out.find("POINT (-34.9 -8.06"), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::testing

namespace ocultacoes::testing {
namespace {

// A --centro given as longitude,latitude lands 2,000 km from every line:
// the map says so and where the path runs, and writes nothing.
TEST(GrazeSheet, ASwappedCentreSaysWhereThePathIs) {
  ScratchFolder scratch("mapa-trocado");
  RunResult r = runCommand({OCULTACOES_MAPA, recife(), "--centro", "-34.9,-8.05", "--raio", "3",
                            "-o", scratch.file("rasante.svg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nenhuma linha da faixa cruza a região pedida; a faixa passa mais perto"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("quis dizer --centro -8.05,-34.9?"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(scratch.file("rasante.svg")));
}

}  // namespace
}  // namespace ocultacoes::testing

namespace ocultacoes::testing {
namespace {

// The sheet's HTML printed by Chromium to an A4 PDF: every word within the
// page's right margin, the last column of each table there.
TEST(GrazeSheet, TheHtmlSheetPrintsOnA4) {
  std::string chromium = findChromium();
  if (chromium.empty() || access("/usr/bin/pdftotext", X_OK) != 0) {
    GTEST_SKIP() << "chromium or poppler-utils is not installed (scripts/setup browser)";
  }
  ScratchFolder scratch("folha-a4");
  writeText(scratch.file("equipe.csv"),
            "nome,latitude,longitude,altitude\nAlto do Morro da Conceição,-8.0300,-34.9300,60\n"
            "Boa Viagem,-8.0500,-34.9300,5\n");
  RunResult html = sheet({"--passo", "0.002", "--locais", scratch.file("equipe.csv"), "--formato",
                          "folha-html", "-o", scratch.file("folha.html")});
  ASSERT_EQ(html.status, 0) << html.err;
  PrintedPage printed = printedPage(chromium, scratch.file("folha.html"), scratch.path());
  ASSERT_GT(printed.pageWidth, 0);
  EXPECT_NEAR(printed.pageWidth, 595.3, 1);
  double rightmost = 0;
  for (const PrintedWord& w : printed.words) {
    rightmost = std::max(rightmost, w.xMax);
  }
  EXPECT_GT(printed.words.size(), 300u);
  EXPECT_LE(rightmost, printed.pageWidth - 33);  // the 12 mm margin, a point to spare
  EXPECT_NE(printed.boxes.find(">100m</word>"), std::string::npos);
  EXPECT_NE(printed.boxes.find(">Aprox.</word>"), std::string::npos);
  EXPECT_NE(printed.boxes.find(">Conceição</word>"), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::testing
