// ocultacoes-mapa as a user runs it: each format of a bundled event read
// back whole, the splits at the minimum altitude and the antimeridian, and
// the errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

RunResult mapa(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), OCULTACOES_MAPA);
  return runCommand(arguments);
}

std::string event(const std::string& name) {
  return sourcePath("examples/" + name + ".DAT");
}

// "2027-02-28T05:14:23.8Z"
bool isIsoInstant(const std::string& t) {
  const std::string pattern = "dddd-dd-ddTdd:dd:dd.dZ";
  if (t.size() != pattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Every bundled event: a FeatureCollection of LineStrings, each position
// [lon, lat] in range with at most 6 decimals, one time and one altitude
// per position, no step across the antimeridian or longer than the step,
// and with --data the times as ISO 8601 instants.
TEST(MapaGeoJson, EveryEventGivesValidLinesWithTimesAndAltitudes) {
  for (const std::string& name : referencedEvents()) {
    SCOPED_TRACE(name);
    RunResult r = mapa({event(name), "--data", "2027-02-28"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["type"], "FeatureCollection");
    EXPECT_EQ(doc["ocultacao"]["data"], "2027-02-28");
    std::set<std::string> lines;
    ASSERT_FALSE(doc["features"].empty());
    for (const auto& f : doc["features"]) {
      EXPECT_EQ(f["type"], "Feature");
      EXPECT_EQ(f["geometry"]["type"], "LineString");
      const auto& c = f["geometry"]["coordinates"];
      const auto& p = f["properties"];
      lines.insert(p["linha"].get<std::string>());
      ASSERT_GE(c.size(), 2u);
      ASSERT_EQ(p["times"].size(), c.size());
      ASSERT_EQ(p["altitudes"].size(), c.size());
      for (std::size_t i = 0; i < c.size(); ++i) {
        double lon = c[i][0], lat = c[i][1];
        EXPECT_LE(std::fabs(lon), 180.0);
        EXPECT_LE(std::fabs(lat), 90.0);
        EXPECT_LT(std::fabs(lon * 1e6 - std::round(lon * 1e6)), 1e-3) << lon;
        EXPECT_LT(std::fabs(lat * 1e6 - std::round(lat * 1e6)), 1e-3) << lat;
        EXPECT_GE(p["altitudes"][i].get<double>(), -1e-4);  // star up: the default --alt-min 0
        EXPECT_TRUE(isIsoInstant(p["times"][i].get<std::string>())) << p["times"][i];
        if (i > 0) {
          double step = std::fabs(lon - c[i - 1][0].get<double>());
          EXPECT_LE(step, 0.1 + 1e-6) << "a jump between vertices " << i - 1 << " and " << i;
          EXPECT_GT(lon, c[i - 1][0].get<double>() - 1e-12);
        }
      }
    }
    EXPECT_TRUE(lines.count("norte") || lines.count("sul"));
    for (const std::string& l : lines) {
      EXPECT_TRUE(l == "norte" || l == "sul" || l == "central") << l;
    }
  }
}

// CSV and KML carry the same vertices as the GeoJSON of the same run.
TEST(MapaFormats, CsvKmlAndGeoJsonAgree) {
  std::string file = event("ANT27FEB");
  RunResult geo = mapa({file, "--passo", "0.5"});
  RunResult csv = mapa({file, "--passo", "0.5", "--formato", "csv"});
  RunResult kml = mapa({file, "--passo", "0.5", "--formato", "kml", "--data", "2027-02-28"});
  ASSERT_EQ(geo.status, 0);
  ASSERT_EQ(csv.status, 0);
  ASSERT_EQ(kml.status, 0);
  nlohmann::json doc = nlohmann::json::parse(geo.out);
  CsvTable table = parseCsv(csv.out);
  // The title's "2027 FEV 28" is the date: ISO times. The star's altitude
  // is alt_estrela; altitude_m is the observer's height.
  EXPECT_EQ(table.header, (std::vector<std::string>{"linha", "longitude", "latitude", "ut",
                                                    "alt_estrela", "trecho", "altitude_m"}));
  std::size_t row = 0;
  for (const auto& f : doc["features"]) {
    for (std::size_t i = 0; i < f["geometry"]["coordinates"].size(); ++i, ++row) {
      ASSERT_LT(row, table.rows.size());
      const auto& r = table.rows[row];
      EXPECT_EQ(r[0], f["properties"]["linha"]);
      EXPECT_NEAR(std::stod(r[1]), f["geometry"]["coordinates"][i][0].get<double>(), 1e-9);
      EXPECT_NEAR(std::stod(r[2]), f["geometry"]["coordinates"][i][1].get<double>(), 1e-9);
      EXPECT_EQ(r[3], f["properties"]["times"][i].get<std::string>());
      EXPECT_NEAR(std::stod(r[4]), f["properties"]["altitudes"][i].get<double>(), 1e-9);
      EXPECT_EQ(std::stoi(r[5]), f["properties"]["trecho"].get<int>());
      EXPECT_EQ(std::stod(r[6]), f["properties"]["altitude_m"].get<double>());
    }
  }
  EXPECT_EQ(row, table.rows.size());
  // Where a line starts at the horizon the star's altitude is solved to a
  // hair either side of zero: it is written 0.0000, never with a minus sign.
  EXPECT_EQ(count(csv.out, ",-0.0000,"), 0u);
  EXPECT_EQ(count(kml.out, ">-0.0000<"), 0u);
  EXPECT_EQ(count(geo.out, "-0.0,"), 0u);
  EXPECT_EQ(count(geo.out, "-0.0]"), 0u);
  EXPECT_EQ(count(kml.out, "<Placemark>"), doc["features"].size());
  EXPECT_EQ(count(kml.out, "<when>"), table.rows.size());
  EXPECT_EQ(count(kml.out, "<gx:coord>"), table.rows.size());
  EXPECT_EQ(count(kml.out, "<gx:value>"), table.rows.size());
  // Each track has its LineString beside it, in one MultiGeometry.
  EXPECT_EQ(count(kml.out, "<MultiGeometry>"), doc["features"].size());
  EXPECT_EQ(count(kml.out, "<LineString>"), doc["features"].size());
  EXPECT_NE(kml.out.find("<kml xmlns=\"http://www.opengis.net/kml/2.2\""), std::string::npos);
  EXPECT_NE(kml.out.find("<when>2027-02-28T0"), std::string::npos);
  EXPECT_EQ(kml.out.substr(kml.out.size() - 19), "</Document>\n</kml>\n");
}

// --alt-min cuts the lines where the star crosses it; --tudo keeps the rest,
// marked, and the cut vertex is shared at that altitude.
// A script reads the same columns whatever the title holds: the bundled
// titles ("2027 FEV 28") give ISO times, a title without a date hours.
TEST(MapaFormats, TheColumnsAreTheSameWithOrWithoutADate) {
  const std::string dated = event("ANT27FEB");
  std::string text = readText(dated);
  const std::string title = "Ocultacao de Antares 2027 FEV 28";
  ASSERT_EQ(text.find(title), 0u);
  ScratchFolder scratch("mapa-no-date");
  const std::string folder = scratch.path();
  const std::string undated = folder + "/SEMDATA.DAT";
  std::ofstream(undated, std::ios::binary) << "Ocultacao de Antares" << text.substr(title.size());
  RunResult a = mapa({dated, "--passo", "1", "--formato", "csv"});
  RunResult b = mapa({undated, "--passo", "1", "--formato", "csv"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  CsvTable withDate = parseCsv(a.out);
  CsvTable withoutDate = parseCsv(b.out);
  EXPECT_EQ(withDate.header, withoutDate.header);
  EXPECT_EQ(withDate.header[3], "ut");
  ASSERT_FALSE(withDate.rows.empty());
  EXPECT_EQ(withDate.rows[0][3].rfind("2027-02-28T", 0), 0u) << withDate.rows[0][3];
  EXPECT_EQ(withoutDate.rows[0][3].find('T'), std::string::npos) << withoutDate.rows[0][3];
}

TEST(MapaAltitude, LinesSplitWhereTheStarCrossesTheMinimum) {
  std::string file = event("ELN26JAN");
  RunResult up = mapa({file, "--alt-min", "20"});
  RunResult all = mapa({file, "--alt-min", "20", "--tudo"});
  ASSERT_EQ(up.status, 0);
  ASSERT_EQ(all.status, 0);
  nlohmann::json a = nlohmann::json::parse(up.out), b = nlohmann::json::parse(all.out);
  std::size_t above = 0, below = 0;
  for (const auto& f : a["features"]) {
    EXPECT_TRUE(f["properties"]["acima_alt_min"].get<bool>());
    for (double alt : f["properties"]["altitudes"]) {
      EXPECT_GE(alt, 20 - 1e-4);
    }
  }
  for (const auto& f : b["features"]) {
    bool isAbove = f["properties"]["acima_alt_min"].get<bool>();
    (isAbove ? above : below)++;
    const auto& alts = f["properties"]["altitudes"];
    for (double alt : alts) {
      if (isAbove) {
        EXPECT_GE(alt, 20 - 1e-4);
      } else {
        EXPECT_LE(alt, 20 + 1e-4);
      }
    }
    // Each end that is not the end of the line is at the minimum altitude.
    EXPECT_TRUE(std::fabs(alts.front().get<double>() - 20) < 1e-4 ||
                std::fabs(alts.back().get<double>() - 20) < 1e-4 || !isAbove);
  }
  EXPECT_EQ(above, a["features"].size());
  EXPECT_GT(below, 0u);
}

// ALC27AUG's southern limit runs from Iberia across Asia past 180 degrees:
// it ends at +180 and goes on from -180 at the same point, never across.
TEST(MapaAntimeridian, ALineThatCrossesItIsCutThere) {
  RunResult r = mapa({event("ALC27AUG"), "--formato", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  CsvTable t = parseCsv(r.out);
  std::map<std::string, std::vector<std::pair<double, double>>> bySegment;
  for (const auto& row : t.rows) {
    bySegment[row[0] + row[5]].emplace_back(std::stod(row[1]), std::stod(row[2]));
  }
  const std::pair<double, double>* east = nullptr;
  const std::pair<double, double>* west = nullptr;
  for (const auto& [key, v] : bySegment) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      EXPECT_LT(std::fabs(v[i].first - v[i - 1].first), 0.1 + 1e-9) << key;
    }
    if (key.rfind("sul", 0) == 0 && v.back().first == 180) east = &v.back();
    if (key.rfind("sul", 0) == 0 && v.front().first == -180) west = &v.front();
  }
  ASSERT_TRUE(east && west);
  EXPECT_NEAR(east->second, west->second, 1e-6);
}

TEST(MapaErrors, BadInputAndUsage) {
  std::string manyHeights = "0";
  for (int h = 1; h <= 50; ++h) manyHeights += "," + std::to_string(h);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"/nao/existe.DAT"}, 1, "/nao/existe.DAT"},
      {{event("ELN26JAN"), "--passo", "0"}, 2, "--passo"},
      {{event("ELN26JAN"), "--passo", "nan"}, 2, "--passo: valor nan não é um número finito"},
      {{event("ELN26JAN"), "--altitude", "nan"}, 2, "--altitude: valor nan não é um número finito"},
      {{event("ELN26JAN"), "--alt-min", "nan"}, 2, "--alt-min: valor nan não é um número finito"},
      {{event("ELN26JAN"), "--formato", "pdf"}, 2, "--formato"},
      {{event("ELN26JAN"), "--data", "2026-02-30"}, 2, "--data"},
      {{sourcePath("examples")}, 1, "pasta"},
      {{event("ELN26JAN"), "--regiao", "10,0,5,20"}, 2, "--regiao: o sul deve ficar abaixo"},
      {{event("ELN26JAN"), "--regiao", "1,2,3"}, 2, "--regiao: esperados quatro valores"},
      {{event("ELN26JAN"), "--regiao", "1,2,3,x"}, 2, "--regiao: x"},
      {{event("ELN26JAN"), "--centro", "-22,-43"}, 2, "--raio"},
      {{event("ELN26JAN"), "--centro", "x,-43", "--raio", "10"}, 2, "--centro:"},
      {{event("ELN26JAN"), "--regiao", "1,2,3,4", "--centro", "1,2", "--raio", "5"}, 2, "--centro"},
      {{event("ELN26JAN"), "--raio", "0", "--centro", "1,2"}, 2, "--raio"},
      {{event("ELN26JAN"), "--locais", "/nao/existe.csv"}, 1, "/nao/existe.csv"},
      {{event("ANT27FEB"), "--estrela", "Bad\xff\xef\xbf\xbe", "--formato", "kml"},
       2,
       "--estrela: o nome não é UTF-8 válido"},
      {{event("ANT27FEB"), "--altitude", manyHeights},
       2,
       "--altitude: 51 altitudes diferentes; o mapa traça no máximo 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    RunResult r = mapa(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // An extension no format has: refused, naming --formato, nothing written
  // (it was GeoJSON inside x.png).
  ScratchFolder scratch("mapa-saida");
  for (const char* name : {"ocultacoes-mapa-x.png", "ocultacoes-mapa-y.txt"}) {
    SCOPED_TRACE(name);
    const std::string wrong = scratch.file(name);
    RunResult r = mapa({event("ELN26JAN"), "-o", wrong});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nenhum formato tem a extensão"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--formato geojson, kml, svg, csv, gpx, folha, folha-csv, folha-json, "
                         "folha-html ou perfil"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(wrong));
    // Said outright, the format wins over the name.
    EXPECT_EQ(mapa({event("ELN26JAN"), "-o", wrong, "--formato", "csv"}).status, 0);
    EXPECT_EQ(readText(wrong).rfind("linha,longitude", 0), 0u);
  }
  // An existing file is kept unless the user says so.
  std::string path = scratch.file("ocultacoes-mapa-existe.geojson");
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("antes\n", f);
  std::fclose(f);
  EXPECT_EQ(mapa({event("ELN26JAN"), "-o", path}).status, 1);
  EXPECT_EQ(readText(path), "antes\n");
  EXPECT_EQ(mapa({event("ELN26JAN"), "-o", path, "--sobrescrever"}).status, 0);
  EXPECT_EQ(nlohmann::json::parse(readText(path))["type"], "FeatureCollection");
}

// A height given again is the same lines: drawn once, as if given once.
TEST(MapaAltitude, ARepeatedHeightIsDrawnOnce) {
  const RunResult once = mapa({event("ANT27FEB"), "--formato", "csv", "--altitude", "0,800"});
  ASSERT_EQ(once.status, 0) << once.err;
  std::string repeated = "0,800";
  for (int i = 0; i < 200; ++i) repeated += i % 2 == 0 ? ",0" : ",800";
  const RunResult again = mapa({event("ANT27FEB"), "--formato", "csv", "--altitude", repeated});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, once.out);
  EXPECT_GT(count(once.out, ",800\n"), 10u);
}

// Elements files are small: a large one, or one with numbers no occultation
// has, is refused with the number and the reason before any work; a byte
// order mark and code points XML forbids never reach the outputs.
TEST(MapaErrors, ElementsNoEventHasAreRefused) {
  ScratchFolder scratch("mapa-elementos");
  const std::filesystem::path folder = scratch.path();
  const std::string original = readText(event("ELN26JAN"));
  const std::size_t titleEnd = original.find("\r\n");
  // The elements with line `line` (0: the title) replaced.
  const auto with = [&](int line, const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < original.size();) {
      const std::size_t end = original.find("\r\n", at);
      lines.push_back(original.substr(at, end - at));
      at = end + 2;
    }
    lines[static_cast<std::size_t>(line)] = text;
    std::string joined;
    for (const std::string& l : lines) joined += l + "\r\n";
    return joined;
  };
  const auto file = [&](const std::string& name, const std::string& contents) {
    const std::string path = (folder / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
    return path;
  };
  // The input on which the map's fuzz target ran out of time: d1 is 44000
  // degrees an hour (in the corpus as path/corrupted-d1).
  const std::string corrupted = readText(sourcePath("fuzz/corpus/path/corrupted-d1"));
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {file("corrompido.DAT", corrupted), "d1 = 44000.8 não é de uma ocultação real"},
      {file("nulos.DAT", std::string(1500000, '\0')), "grande demais para um arquivo de elementos"},
      {"/dev/zero", "/dev/zero: grande demais para um arquivo de elementos"},
      {file("titulo.DAT", with(0, std::string(300, 'T'))), "título longo demais"},
      {file("raio.DAT", with(3, "-0.2725076")), "L0 = -0.272508 não é de uma ocultação real"},
      {file("cone.DAT", with(4, "-1000000")), "fator do cone = -1e+06 não é de uma ocultação real"},
      {file("fim.DAT", with(0, "Ocultacao 9999-12-31")),
       "o dia 9999-12-31 deixaria instantes fora dos anos 0000 a 9999"},
      {file("inicio.DAT", with(0, "Ocultacao 0000-01-01")),
       "o dia 0000-01-01 deixaria instantes fora dos anos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RunResult r = mapa({c.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const std::string marked =
      file("marcado.DAT",
           "\xEF\xBB\xBF" + with(0, original.substr(0, titleEnd) + " \xEF\xBF\xBE\xEF\xBF\xBF"));
  for (const char* format : {"geojson", "kml", "svg"}) {
    SCOPED_TRACE(format);
    RunResult r = mapa({marked, "--formato", format});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_EQ(r.out.find("\xEF\xBF\xBE"), std::string::npos);
    EXPECT_EQ(r.out.find("\xEF\xBF\xBF"), std::string::npos);
    EXPECT_NE(r.out.find("Ocultacao de Elnath"), std::string::npos);
  }
}

TEST(MapaHelp, SaysLongitudesArePositiveEast) {
  RunResult help = mapa({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("positivas a LESTE"), std::string::npos);
  RunResult version = mapa({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ocultacoes-mapa ", 0), 0u);
}

}  // namespace
}  // namespace ocultacoes::testing
