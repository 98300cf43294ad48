// The built command as a user runs it: real sites and years against the
// bundled events and the interactive program, a graze pair, the formats,
// the filters and bad input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "companion/iso_time.hpp"
#include "elements/element_file.hpp"
#include "eventos/command_runner.hpp"
#include "limits/limit_solver.hpp"

namespace ocultacoes::eventos::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string siteText(double latitude, double longitudeWest, double height) {
  std::ostringstream s;
  s.precision(10);
  s << latitude << "," << -longitudeWest << "," << height;
  return s.str();
}

json runJson(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), {"--formato", "json", "--silencioso"});
  RunResult r = runEventos(arguments);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json::object();
}

/// The event of `star` within a day of `day` (the date of T0), or null.
const json* eventOf(const json& result, const std::string& star, const std::string& day) {
  for (const json& e : result["eventos"]) {
    std::string name = e["estrela"];
    if (name.rfind(star, 0) == 0 &&
        std::fabs(hoursFrom(day, e["imersao"]["ut"].get<std::string>())) < 24) {
      return &e;
    }
  }
  return nullptr;
}

std::string upper(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// Each bundled event, searched for over its whole year from a site of its
// reference table (the fixture's ref.tsv) where the star stands well above
// the horizon, with the built-in catalogue and the default magnitude limit.
// The event must be there, its contacts as `ocultacoes` gives them on the
// bundled elements (made independently: both within 0.5 s of the truth, so
// within 0.5 s of each other, and the display's rounding), and exactly as
// `ocultacoes` gives them on the elements the search used and wrote.
struct BundledCase {
  const char* file;
  const char* star;
  int year;
  const char* day;  // the date of T0
  double latitude, longitudeWest, height;
};
const BundledCase kBundled[] = {
    {"ELN26JAN", "Elnath", 2026, "2026-01-02", -15.7939, 47.8828, 1172},  // Brasilia
    {"REG26APR", "Regulus", 2026, "2026-04-26", -3.1190, 60.0217, 90},    // Manaus
    {"ANT27FEB", "Antares", 2027, "2027-02-28", -34.9011, 56.1645, 40},   // Montevideo
    {"ELN26NOV", "Elnath", 2026, "2026-11-26", -25.9692, -32.5732, 50},   // Maputo
    {"ALC27AUG", "Alcyone", 2027, "2027-08-25", 52.5200, -13.4050, 34},   // Berlin
};

TEST(EventosCommand, AYearFromARealSiteHoldsTheBundledEventWithTheProgramsContacts) {
  for (const BundledCase& c : kBundled) {
    SCOPED_TRACE(c.file);
    ScratchFolder scratch("eventos-elements");
    const std::string folder = scratch.path();
    // The program's contacts hold for the bundled file's TT - UT.
    std::string bundled = std::string(OCULTACOES_SOURCE_DIR) + "/examples/" + c.file + ".DAT";
    std::optional<ElementSet> elements = parseElements(readText(bundled));
    ASSERT_TRUE(elements.has_value());
    json result =
        runJson({"--local", siteText(c.latitude, c.longitudeWest, c.height), "--de",
                 std::to_string(c.year) + "-01-01", "--ate", std::to_string(c.year + 1) + "-01-01",
                 "--elementos", folder, "--delta-t", std::to_string(elements->deltaT)});
    const json* event = eventOf(result, c.star, c.day);
    ASSERT_NE(event, nullptr) << result.dump(1);
    const json& in = (*event)["imersao"];
    const json& out = (*event)["emersao"];

    std::vector<ProgramContact> reference =
        programContacts(bundled, c.latitude, c.longitudeWest, c.height);
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_NEAR(hoursFrom(c.day, in["ut"]) * 3600, reference[0].utHours * 3600, 0.6);
    EXPECT_NEAR(hoursFrom(c.day, out["ut"]) * 3600, reference[1].utHours * 3600, 0.6);
    EXPECT_NEAR(in["ap"].get<double>(), reference[0].positionAngle, 0.06);
    EXPECT_NEAR(out["ap"].get<double>(), reference[1].positionAngle, 0.06);

    std::string written = folder + "/" + upper(c.star) + "-" + c.day + ".DAT";
    ASSERT_TRUE(fs::exists(written)) << written;
    std::vector<ProgramContact> same =
        programContacts(written, c.latitude, c.longitudeWest, c.height);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_NEAR(hoursFrom(c.day, in["ut"]) * 3600, same[0].utHours * 3600, 0.1001);
    EXPECT_NEAR(hoursFrom(c.day, out["ut"]) * 3600, same[1].utHours * 3600, 0.1001);
    EXPECT_NEAR(in["ap"].get<double>(), same[0].positionAngle, 0.0101);
    EXPECT_NEAR(out["ap"].get<double>(), same[1].positionAngle, 0.0101);
  }
}

// Two sites a metre either side of the northern limit of the Antares graze
// of 2027-02-28 at the longitude of Juiz de Fora, the limit found by the
// core's limit solver on the elements the search wrote: the site inside sees
// a chord of a few seconds, the site outside nothing.
TEST(EventosCommand, AGrazePairAMetreEitherSideOfTheLimit) {
  ScratchFolder scratch("eventos-graze");
  const std::string folder = scratch.path();
  const double longitudeWest = 43.3496;
  json first = runJson({"--local", siteText(-21.7642, longitudeWest, 680), "--de", "2027-02-28",
                        "--ate", "2027-03-01", "--elementos", folder});
  ElementFileResult file = readElementPath(folder + "/ANTARES-2027-02-28.DAT");
  ASSERT_TRUE(file.elements.has_value());
  double t = 0;
  double latitude = -21.7;
  LimitSolution limit =
      solveLimitPoint(*file.elements, longitudeWest, LimitSide::Northern, t, latitude);
  ASSERT_EQ(limit.status, SolveStatus::Solved);
  const double metre = 1 / 110760.0;  // degrees of latitude near 21.5 S
  std::ostringstream sites;
  sites.precision(12);
  sites << "nome,latitude,longitude,altitude\n"
        << "dentro," << limit.point.latitude - metre << "," << -longitudeWest << ",0\n"
        << "fora," << limit.point.latitude + metre << "," << -longitudeWest << ",0\n";
  writeText(folder + "/par.csv", sites.str());
  json pair =
      runJson({"--locais", folder + "/par.csv", "--de", "2027-02-28", "--ate", "2027-03-01"});
  ASSERT_EQ(pair["eventos"].size(), 1u) << pair.dump(1);
  const json& e = pair["eventos"][0];
  EXPECT_EQ(e["local"], "dentro");
  EXPECT_EQ(e["rasante"], true);
  EXPECT_GT(e["duracao_s"].get<double>(), 0.5);
  EXPECT_LT(e["duracao_s"].get<double>(), 10);
  EXPECT_GT(e["m"].get<double>(), 0.9999);
}

// A catalogue name too long for an elements file's title gives way to the
// date, which the other commands read the day of T0 from.
TEST(EventosCommand, ALongStarNameLeavesTheDateInTheTitle) {
  ScratchFolder scratch("eventos-nome-longo");
  const std::string folder = scratch.path();
  const std::string name = "\xc3\xa7" + std::string(300, 'x');  // a two-byte letter first
  writeText(folder + "/longo.csv",
            "nome,ar,dec,magnitude\n\"" + name + "\",247.351915,-26.432003,1.0\n");
  RunResult r = runEventos({"--local", "-23.55,-46.63", "--de", "2027-02-27", "--ate", "2027-03-01",
                            "--catalogo", folder + "/longo.csv", "--elementos", folder + "/el",
                            "--silencioso"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder + "/el")) {
    files.push_back(entry.path().string());
  }
  ASSERT_EQ(files.size(), 1u);
  ElementFileResult file = readElementPath(files[0]);
  ASSERT_TRUE(file.elements.has_value());
  const std::string& title = file.elements->title;
  EXPECT_EQ(title.size(), 254u);
  EXPECT_EQ(title.substr(0, 15), "Ocultacao de \xc3\xa7");
  EXPECT_EQ(title.substr(title.size() - 11), " 2027-02-28") << title;
}

// --elementos: a folder that cannot hold files is refused before the search,
// and two stars whose names give one file name on one day both get a file.
TEST(EventosCommand, ElementFilesAreAllWrittenOrNone) {
  ScratchFolder scratch("eventos-elementos-todos");
  const std::string folder = scratch.path();
  writeText(folder + "/cat.csv",
            "nome,ar,dec,magnitude\nStar "
            "A,16:29:24.46,-26:25:55.2,1.0\nstar-a,16:29:24.53,-26:25:55.2,1.0\n");
  const std::vector<std::string> search = {"--local",     siteText(-21.7642, 43.3496, 680),
                                           "--de",        "2027-02-28",
                                           "--ate",       "2027-03-01",
                                           "--catalogo",  folder + "/cat.csv",
                                           "--silencioso"};
  writeText(folder + "/arquivo", "não é uma pasta\n");
  std::vector<std::string> refused = search;
  refused.insert(refused.end(), {"--elementos", folder + "/arquivo", "-o", folder + "/saida.csv"});
  RunResult r = runEventos(refused);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("não foi possível criar a pasta de elementos " + folder + "/arquivo"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(folder + "/saida.csv"));

  std::vector<std::string> both = search;
  both.insert(both.end(), {"--elementos", folder + "/el", "-o", folder + "/saida.csv"});
  r = runEventos(both);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder + "/el/STARA-2027-02-28.DAT"));
  EXPECT_TRUE(fs::exists(folder + "/el/STARA-2027-02-28-2.DAT"));
  EXPECT_TRUE(fs::exists(folder + "/saida.csv"));
}

const std::vector<std::string> kTwoSites = {"--de",       "2027-01-01", "--ate",
                                            "2027-07-01", "--fuso",     "-03:00"};

/// Two sites, one with its name quoted, one in degrees, minutes and seconds,
/// written in `folder`.
std::string twoSitesFile(const ScratchFolder& folder) {
  std::string path = folder.file("locais.csv");
  writeText(path,
            "nome,latitude,longitude,altitude\n\"São Paulo, SP\",-23.55,-46.63,760\n"
            "Lisboa,38 43 20 N,9 8 21 W,50\n");
  return path;
}

// The work shared among threads gives the same bytes as one thread: the
// table, CSV and JSON of many sites and faint stars, and the elements files.
TEST(EventosCommand, ManyThreadsWriteTheSameBytesAsOne) {
  ScratchFolder scratch("eventos-tarefas");
  const std::string folder = scratch.path();
  std::string sites = "nome,latitude,longitude,altitude_m\n";
  for (int i = 0; i < 40; ++i) {
    sites += "L" + std::to_string(i) + "," + std::to_string(-55 + 3.1 * i) + "," +
             std::to_string(std::fmod(137.50776405 * i, 360.0) - 180) + ",200\n";
  }
  writeText(folder + "/locais.csv", sites);
  // Stars along the ecliptic every 0.37 degrees of longitude, zigzagging
  // across the Moon's band.
  std::string stars = "nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude\n";
  const double eps = 23.4392911 * M_PI / 180;
  for (int i = 0; i < 900; ++i) {
    double lambda = 0.37 * i * M_PI / 180;
    double beta = (std::fmod(2.3 * i, 12.0) - 6) * M_PI / 180;
    double x = std::cos(beta) * std::cos(lambda);
    double y = std::cos(beta) * std::sin(lambda);
    double z = std::sin(beta);
    double ra = std::atan2(y * std::cos(eps) - z * std::sin(eps), x) * 180 / M_PI;
    double dec = std::asin(y * std::sin(eps) + z * std::cos(eps)) * 180 / M_PI;
    stars += "S" + std::to_string(i) + "," + std::to_string(ra < 0 ? ra + 360 : ra) + "," +
             std::to_string(dec) + ",5,-3,2,0," + std::to_string(8 + (i % 5) * 0.5) + "\n";
  }
  writeText(folder + "/estrelas.csv", stars);
  const std::vector<std::string> base = {
      "--locais",   "locais.csv", "--catalogo", "estrelas.csv", "--de", "2027-03-01",  "--ate",
      "2027-05-01", "--alt-min",  "-90",        "--mag-max",    "99",   "--silencioso"};
  for (const char* format : {"tabela", "csv", "json"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> outputs;
    for (const char* tasks : {"1", "5"}) {
      std::vector<std::string> args = base;
      std::string elements = std::string("elementos-") + format + "-" + tasks;
      args.insert(args.end(), {"--formato", format, "--tarefas", tasks, "--elementos", elements});
      RunResult r = runEventos(args, folder);
      ASSERT_EQ(r.status, 0) << r.err;
      std::string files;
      std::vector<fs::path> names;
      for (const auto& entry : fs::directory_iterator(folder + "/" + elements)) {
        names.push_back(entry.path());
      }
      std::sort(names.begin(), names.end());
      for (const fs::path& name : names) {
        files += name.filename().string() + "\n" + readText(name.string());
      }
      outputs.push_back(r.out + files);
    }
    EXPECT_GT(std::count(outputs[0].begin(), outputs[0].end(), '\n'), 500);
    EXPECT_TRUE(outputs[0] == outputs[1]);
  }
}

TEST(EventosCommand, EachContactCarriesTheRealLimbAndItsCorrectedInstant) {
  // The limb's height against the smooth Moon as a length and as an angle
  // (their ratio is the inverse of the Moon's distance, 356,000 to 407,000
  // km), the shift -h/v at D and +h/v at R, the corrected instant that far
  // from the smooth one, which stays as it was.
  json result = runJson({"--local", "-23.55,-46.63,760", "--de", "2027-01-01", "--ate",
                         "2027-02-01", "--mag-max", "8"});
  ASSERT_GT(result["eventos"].size(), 20u);
  double sumSquares = 0;
  int contacts = 0;
  for (const json& e : result["eventos"]) {
    for (const char* name : {"imersao", "emersao"}) {
      const json& c = e[name];
      double metres = c["limbo_m"], arcsec = c["limbo_arcsec"], shift = c["correcao_s"];
      double speed = c["vel_normal"];
      EXPECT_LT(std::fabs(metres), 8000) << c;
      if (std::fabs(metres) > 300) {
        double perKm = arcsec / (metres / 1000);
        EXPECT_GT(perKm, 206265 / 407000.0 - 0.01) << c;
        EXPECT_LT(perKm, 206265 / 356000.0 + 0.01) << c;
      }
      double expected = (std::string(name) == "imersao" ? -1 : 1) * arcsec / speed;
      EXPECT_NEAR(shift, expected, 0.006 + 0.002 * std::fabs(expected)) << c;
      double moved = (*companion::parseIsoInstant(c["ut_corrigido"].get<std::string>()) -
                      *companion::parseIsoInstant(c["ut"].get<std::string>())) *
                     86400;
      EXPECT_NEAR(moved, shift, 0.11) << c;
      EXPECT_EQ(c["correcao_mal_condicionada"], c["ang_contato"].get<double>() > 80) << c;
      sumSquares += metres * metres;
      ++contacts;
    }
  }
  // Over many contacts the limb's heights spread as a profile's do: about
  // 1.5 to 1.9 km RMS against the smooth Moon.
  double rms = std::sqrt(sumSquares / contacts);
  EXPECT_GT(rms, 700);
  EXPECT_LT(rms, 2600);
}

TEST(EventosCommand, CsvAndJsonCarryTheSameFieldsAndEvents) {
  ScratchFolder sites("eventos-sites");
  std::vector<std::string> args = kTwoSites;
  args.insert(args.end(), {"--locais", twoSitesFile(sites), "--silencioso"});
  std::vector<std::string> csvArgs = args;
  csvArgs.insert(csvArgs.end(), {"--formato", "csv"});
  RunResult csv = runEventos(csvArgs);
  ASSERT_EQ(csv.status, 0) << csv.err;
  json result = runJson(args);

  std::istringstream lines(csv.out);
  std::string header;
  std::getline(lines, header);
  const std::vector<std::string> contactNames = {"ut",
                                                 "hora_local",
                                                 "ap",
                                                 "av",
                                                 "ac",
                                                 "ac_corno",
                                                 "aa",
                                                 "libracao_l",
                                                 "libracao_b",
                                                 "alt_lua",
                                                 "az_lua",
                                                 "alt_estrela",
                                                 "alt_estrela_verdadeira",
                                                 "alt_sol",
                                                 "limbo",
                                                 "coef_a",
                                                 "coef_b",
                                                 "vel_normal",
                                                 "ang_contato",
                                                 "limbo_m",
                                                 "limbo_arcsec",
                                                 "ut_corrigido",
                                                 "correcao_s",
                                                 "correcao_mal_condicionada",
                                                 "limbo_polar",
                                                 "dist_terminador",
                                                 "mag_limite",
                                                 "folga",
                                                 "visibilidade"};
  std::string expectedHeader =
      "local,estrela,designacao,hip,sao,hd,hr,componente,duplo,variavel,magnitude,ar_j2000,dec_"
      "j2000,tipo_espectral,b_v,variavel_max,variavel_min,wds,wds_descobridor,wds_ano,wds_theta,"
      "wds_rho,outra_componente";
  for (const char* contact : {"imersao_", "emersao_"}) {
    for (const std::string& name : contactNames) {
      expectedHeader += "," + std::string(contact) + name;
    }
  }
  expectedHeader +=
      ",elongacao,fracao_iluminada,fase,m,maximo_ut,maximo_m,duracao_s,limite_lado,"
      "limite_distancia_km,limite_azimute,rasante,delta_t_s,companheira_imersao_ut,"
      "companheira_dt_imersao_s,companheira_emersao_ut,companheira_dt_emersao_s,"
      "companheira_magnitude,companheira_nao_resolvido,companheira_componente,"
      "companheira_ocultada";
  EXPECT_EQ(header, expectedHeader);
  std::vector<std::string> rows;
  for (std::string row; std::getline(lines, row);) {
    rows.push_back(row);
  }
  ASSERT_FALSE(result["eventos"].empty());
  ASSERT_EQ(rows.size(), result["eventos"].size());

  const std::set<std::string> eventKeys = {"local",
                                           "estrela",
                                           "designacao",
                                           "hip",
                                           "sao",
                                           "hd",
                                           "hr",
                                           "componente",
                                           "duplo",
                                           "variavel",
                                           "magnitude",
                                           "ar_j2000",
                                           "dec_j2000",
                                           "tipo_espectral",
                                           "b_v",
                                           "variavel_max",
                                           "variavel_min",
                                           "wds",
                                           "wds_descobridor",
                                           "wds_ano",
                                           "wds_theta",
                                           "wds_rho",
                                           "outra_componente",
                                           "companheira",
                                           "outras_companheiras",
                                           "imersao",
                                           "emersao",
                                           "elongacao",
                                           "fracao_iluminada",
                                           "fase",
                                           "m",
                                           "maximo",
                                           "duracao_s",
                                           "limite",
                                           "rasante",
                                           "delta_t_s"};
  const std::set<std::string> contactKeys(contactNames.begin(), contactNames.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& e = result["eventos"][i];
    std::set<std::string> keys;
    for (const auto& [k, v] : e.items()) {
      keys.insert(k);
    }
    EXPECT_EQ(keys, eventKeys);
    for (const char* contact : {"imersao", "emersao"}) {
      std::set<std::string> ck;
      for (const auto& [k, v] : e[contact].items()) {
        ck.insert(k);
      }
      EXPECT_EQ(ck, contactKeys);
      EXPECT_TRUE(e[contact]["limbo"] == "escuro" || e[contact]["limbo"] == "brilhante");
    }
    EXPECT_TRUE(e["fase"] == "crescente" || e["fase"] == "minguante");
    EXPECT_TRUE(e["limite"].is_null() || e["limite"]["distancia_km"].get<double>() <= 100);
    EXPECT_EQ(e["rasante"],
              !e["limite"].is_null() && e["limite"]["distancia_km"].get<double>() <= 5);
    // Local time to the tenth of a second, as UT.
    EXPECT_TRUE(std::regex_match(e["imersao"]["hora_local"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d-03:00)")))
        << e["imersao"]["hora_local"];
    // The row holds the same values: the UT of immersion and the site.
    EXPECT_NE(rows[i].find(e["imersao"]["ut"].get<std::string>()), std::string::npos) << rows[i];
    EXPECT_NE(rows[i].find(e["emersao"]["hora_local"].get<std::string>()), std::string::npos);
    std::string site = e["local"];
    EXPECT_EQ(rows[i].rfind(site == "Lisboa" ? "Lisboa," : "\"São Paulo, SP\",", 0), 0u) << rows[i];
  }
  // Sorted by immersion.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LE(result["eventos"][i - 1]["imersao"]["ut"].get<std::string>(),
              result["eventos"][i]["imersao"]["ut"].get<std::string>());
  }
  // One site: no "local" field.
  json single =
      runJson({"--local", "-23.55,-46.63,760", "--de", "2027-01-01", "--ate", "2027-04-01"});
  for (const json& e : single["eventos"]) {
    EXPECT_FALSE(e.contains("local"));
    EXPECT_FALSE(e["imersao"].contains("hora_local"));
  }
}

// A season at Lisbon across both changes of summer time of 2027 (01:00 UT
// on 28 March and 31 October, the European Union's rule): each local time
// is its UT plus the offset in force then, to the tenth of a second, and
// both offsets occur.
TEST(EventosCommand, LocalTimesFollowTheSummerTimeOfANamedZone) {
  json result = runJson({"--local", "38.7223,-9.1393,50", "--de", "2027-02-01", "--ate",
                         "2027-12-01", "--fuso", "Europe/Lisbon", "--mag-max", "4"});
  const std::string summerFrom = "2027-03-28T01:00:00.0Z";
  const std::string summerTo = "2027-10-31T01:00:00.0Z";
  std::set<std::string> offsets;
  for (const json& e : result["eventos"]) {
    for (const char* contact : {"imersao", "emersao"}) {
      const std::string ut = e[contact]["ut"];
      const std::string local = e[contact]["hora_local"];
      SCOPED_TRACE(ut + " " + local);
      const bool summer = ut >= summerFrom && ut < summerTo;
      ASSERT_EQ(local.size(), 27u);
      EXPECT_EQ(local.substr(21), summer ? "+01:00" : "+00:00");
      offsets.insert(local.substr(21));
      // The same instant: the local clock less its offset is the UT.
      EXPECT_NEAR(hoursFrom("2027-01-01", ut),
                  hoursFrom("2027-01-01", local.substr(0, 21) + "Z") - (summer ? 1 : 0),
                  0.05 / 3600);
    }
  }
  EXPECT_EQ(offsets.size(), 2u);
}

/// An iCalendar file read back: content lines unfolded, each "NAME:value".
std::vector<std::string> unfoldIcs(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF";
    if (end == std::string::npos) {
      break;
    }
    std::string physical = text.substr(start, end - start);
    EXPECT_LE(physical.size(), 75u) << physical;
    EXPECT_EQ(physical.find('\n'), std::string::npos);
    if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      EXPECT_FALSE(lines.empty());
      lines.back() += physical.substr(1);
    } else {
      lines.push_back(physical);
    }
    start = end + 2;
  }
  return lines;
}

// Two observers at one place and a third 0.1 m away: an event, and a UID,
// for each of them.
TEST(EventosCommand, SitesAtOnePlaceGetAnEventEach) {
  ScratchFolder scratch("eventos-uid");
  const std::string folder = scratch.path();
  writeText(folder + "/locais.csv",
            "nome,latitude,longitude,altitude\nA,-21.7,-43.35,680\nB,-21.7,-43.35,680\n"
            "C,-21.700001,-43.35,680\n");
  RunResult r = runEventos({"--locais", folder + "/locais.csv", "--de", "2027-02-28", "--ate",
                            "2027-03-01", "--formato", "ics", "--silencioso"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> uids;
  std::size_t events = 0;
  for (const std::string& line : unfoldIcs(r.out)) {
    if (line.rfind("UID:", 0) == 0) {
      ++events;
      uids.insert(line);
    }
  }
  EXPECT_EQ(events, 3u);
  EXPECT_EQ(uids.size(), events);
}

// SOURCE_DATE_EPOCH sets the DTSTAMP; one past the years the stamp can
// write is refused, not written as garbage.
TEST(EventosCommand, SourceDateEpochOutOfRangeIsRefused) {
  const std::vector<std::string> args = {
      "--local",    "-21.7,-43.35,680", "--de", "2027-02-28",  "--ate",
      "2027-03-01", "--formato",        "ics",  "--silencioso"};
  for (const char* epoch : {"99999999999999999", "253402300800", "-1", "12x"}) {
    ::setenv("SOURCE_DATE_EPOCH", epoch, 1);
    RunResult r = runEventos(args);
    EXPECT_EQ(r.status, 1) << epoch;
    EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
  }
  ::setenv("SOURCE_DATE_EPOCH", "253402300799", 1);
  RunResult last = runEventos(args);
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_NE(last.out.find("DTSTAMP:99991231T235959Z"), std::string::npos);
}

TEST(EventosCommand, TheCalendarFileParsesBack) {
  ScratchFolder scratch("eventos-ics");
  const std::string folder = scratch.path();
  std::string path = folder + "/ocultacoes.ics";
  ScratchFolder sites("eventos-sites");
  std::vector<std::string> args = kTwoSites;
  args.insert(args.end(), {"--locais", twoSitesFile(sites), "--silencioso"});
  json result = runJson(args);
  args.insert(args.end(), {"--formato", "ics", "-o", path});
  RunResult r = runEventos(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  std::vector<std::string> lines = unfoldIcs(readText(path));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "BEGIN:VCALENDAR");
  EXPECT_EQ(lines.back(), "END:VCALENDAR");

  std::vector<std::map<std::string, std::string>> events;
  std::map<std::string, std::string> calendar;
  bool inside = false;
  for (const std::string& line : lines) {
    std::size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (line == "BEGIN:VEVENT") {
      EXPECT_FALSE(inside);
      inside = true;
      events.emplace_back();
    } else if (line == "END:VEVENT") {
      EXPECT_TRUE(inside);
      inside = false;
    } else if (inside) {
      EXPECT_EQ(events.back().count(name), 0u) << "repeated " << name;
      events.back()[name] = value;
    } else {
      calendar[name] = value;
    }
  }
  EXPECT_EQ(calendar["VERSION"], "2.0");
  EXPECT_FALSE(calendar["PRODID"].empty());
  ASSERT_EQ(events.size(), result["eventos"].size());
  std::set<std::string> uids;
  std::regex dateTime(R"(\d{8}T\d{6}Z)");
  for (std::size_t i = 0; i < events.size(); ++i) {
    auto& e = events[i];
    const json& j = result["eventos"][i];
    for (const char* required : {"UID", "DTSTAMP", "DTSTART", "DTEND", "SUMMARY", "DESCRIPTION"}) {
      EXPECT_EQ(e.count(required), 1u) << required;
    }
    EXPECT_TRUE(uids.insert(e["UID"]).second) << e["UID"];
    EXPECT_TRUE(std::regex_match(e["DTSTART"], dateTime)) << e["DTSTART"];
    EXPECT_TRUE(std::regex_match(e["DTEND"], dateTime)) << e["DTEND"];
    EXPECT_LT(e["DTSTART"], e["DTEND"]);
    // DTSTART is the immersion to the whole second below, DTEND the
    // emersion to the second above (the JSON's times are to 0.1 s).
    auto instant = [](const std::string& compact) {
      std::string iso = compact.substr(0, 4) + "-" + compact.substr(4, 2) + "-" +
                        compact.substr(6, 2) + "T" + compact.substr(9, 2) + ":" +
                        compact.substr(11, 2) + ":" + compact.substr(13, 2) + "Z";
      return hoursFrom("2000-01-01", iso) * 3600;
    };
    double immersion = hoursFrom("2000-01-01", j["imersao"]["ut"]) * 3600;
    double emersion = hoursFrom("2000-01-01", j["emersao"]["ut"]) * 3600;
    EXPECT_GE(immersion - instant(e["DTSTART"]), -0.051);
    EXPECT_LT(immersion - instant(e["DTSTART"]), 1.0);
    EXPECT_GE(instant(e["DTEND"]) - emersion, -0.051);
    EXPECT_LT(instant(e["DTEND"]) - emersion, 1.0);
    std::string star = j["estrela"];
    EXPECT_NE(e["SUMMARY"].find(star.substr(0, star.find(' '))), std::string::npos);
    // Text values: commas escaped, line breaks as \n.
    EXPECT_NE(e["DESCRIPTION"].find("\\n"), std::string::npos);
    EXPECT_EQ(std::regex_search(e["DESCRIPTION"], std::regex(R"([^\\],)")), false);
    EXPECT_NE(e["LOCATION"].find(j["local"].get<std::string>() == "Lisboa" ? "Lisboa"
                                                                           : "São Paulo\\, SP"),
              std::string::npos);
  }
}

// --alarme puts an alarm that many minutes before each immersion; the
// description carries the local time with --fuso and the main figures.
TEST(EventosCommand, TheCalendarAlarmAndDescription) {
  ScratchFolder sites("eventos-sites");
  std::vector<std::string> args = kTwoSites;
  args.insert(args.end(), {"--locais", twoSitesFile(sites), "--silencioso", "--formato", "ics"});
  RunResult plain = runEventos(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("VALARM"), std::string::npos);
  args.insert(args.end(), {"--alarme", "20"});
  RunResult r = runEventos(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = unfoldIcs(r.out);
  int events = 0;
  int alarms = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "BEGIN:VEVENT") {
      ++events;
    } else if (lines[i] == "BEGIN:VALARM") {
      ++alarms;
      ASSERT_LT(i + 4, lines.size());
      EXPECT_EQ(lines[i + 1], "ACTION:DISPLAY");
      EXPECT_EQ(lines[i + 2].rfind("DESCRIPTION:Ocultação de ", 0), 0u) << lines[i + 2];
      EXPECT_EQ(lines[i + 3], "TRIGGER:-PT20M");
      EXPECT_EQ(lines[i + 4], "END:VALARM");
      EXPECT_EQ(lines[i + 5], "END:VEVENT");
    } else if (lines[i].rfind("DESCRIPTION:Imersão ", 0) == 0) {
      for (const char* part : {"-03:00 local)", "AP ", "AC ", "AA ", "Lua a ", "em az ", "A ", "B ",
                               "elongação", "ΔT "}) {
        EXPECT_NE(lines[i].find(part), std::string::npos) << part << " in " << lines[i];
      }
    }
  }
  EXPECT_GT(events, 0);
  EXPECT_EQ(alarms, events);
}

// HIP 84888 A and B, two components of the catalogue, are one event in
// every format: A's, B its companion with its own contacts, its step from
// A's and its magnitude; where only B is occulted (HIP 111113, a graze
// 5.6 km inside the southern limit) the event is B's and says so.
TEST(EventosCommand, ACataloguePairIsOneEventInEveryFormat) {
  const std::vector<std::string> pair = {
      "--local",          "-23.55,-46.63,760", "--de", "2027-03-01T03:00", "--ate",
      "2027-03-01T05:00", "--mag-max",         "10.5", "--todas",          "--silencioso"};
  auto run = [&](std::vector<std::string> args, const std::string& format) {
    args.insert(args.end(), {"--formato", format});
    RunResult r = runEventos(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  json result = json::parse(run(pair, "json"));
  std::vector<json> events;
  for (const json& e : result["eventos"]) {
    if (e["hip"] == 84888) events.push_back(e);
  }
  ASSERT_EQ(events.size(), 1u);
  const json& e = events[0];
  EXPECT_EQ(e["componente"], "A");
  EXPECT_EQ(e["outra_componente"], "B");
  const json& b = e["companheira"];
  EXPECT_EQ(b["componente"], "B");
  EXPECT_EQ(b["ocultada"], true);
  EXPECT_EQ(b["magnitude"], 9.25);
  EXPECT_EQ(b["nao_resolvido"], false);
  EXPECT_TRUE(e["outras_companheiras"].empty());
  // B 10 s after A at D, 11 s at R (rho cos(theta - PA) / v_n, checked
  // in the search's test).
  EXPECT_NEAR(b["dt_imersao_s"].get<double>(), 9.89, 0.02);
  EXPECT_NEAR(b["dt_emersao_s"].get<double>(), 11.07, 0.02);
  EXPECT_NEAR(
      hoursFrom("2027-03-01", b["imersao_ut"]) - hoursFrom("2027-03-01", e["imersao"]["ut"]),
      b["dt_imersao_s"].get<double>() / 3600, 0.1 / 3600);
  const std::string dTime = b["imersao_ut"].get<std::string>().substr(11, 10);  // 03:42:02.4
  const std::string note = "componente B (V 9.25): D " + dTime + ", Δt +9.89 s";

  std::string csv = run(pair, "csv");
  EXPECT_NE(csv.find(b["imersao_ut"].get<std::string>() + ",9.89,"), std::string::npos);
  EXPECT_NE(csv.find(",9.25,nao,B,sim"), std::string::npos) << csv;
  std::string table = run(pair, "tabela");
  EXPECT_EQ(table.find("HIP 84888 B"), std::string::npos);
  EXPECT_NE(table.find("componentes A e B do catálogo"), std::string::npos) << table;
  EXPECT_NE(table.find(note + "; R "), std::string::npos) << table;
  std::string page = run(pair, "html");
  EXPECT_NE(page.find("componentes A e B do catálogo"), std::string::npos);
  EXPECT_NE(page.find(note), std::string::npos);
  int described = 0;
  for (const std::string& line : unfoldIcs(run(pair, "ics"))) {
    // The text's commas escaped.
    const std::string escaped = "componente B (V 9.25): D " + dTime + "\\, Δt +9.89 s";
    if (line.rfind("DESCRIPTION:Imersão ", 0) == 0 && line.find(escaped) != std::string::npos) {
      ++described;
    }
  }
  EXPECT_EQ(described, 1);

  const std::vector<std::string> graze = {
      "--local",          "-23.55,-46.63,760", "--de", "2027-03-07T10:00", "--ate",
      "2027-03-07T12:00", "--mag-max",         "10.5", "--todas",          "--silencioso"};
  json alone = json::parse(run(graze, "json"));
  int found = 0;
  for (const json& g : alone["eventos"]) {
    if (g["hip"] != 111113) continue;
    ++found;
    EXPECT_EQ(g["componente"], "B");
    EXPECT_EQ(g["companheira"]["componente"], "A");
    EXPECT_EQ(g["companheira"]["ocultada"], false);
    EXPECT_TRUE(g["companheira"]["imersao_ut"].is_null());
    EXPECT_NE(g["companheira"]["magnitude"], nullptr);
  }
  EXPECT_EQ(found, 1);
  EXPECT_NE(run(graze, "tabela").find("componentes A e B do catálogo, só a B ocultada neste local"),
            std::string::npos);
}

TEST(EventosCommand, WithoutFormatTheOutputNameChoosesIt) {
  // As the other commands: -o x.csv, x.json, x.ics, x.html give that format; any
  // other name the table. The calendar of the test above is the same file.
  ScratchFolder scratch("eventos-extension");
  const std::string folder = scratch.path();
  ScratchFolder sites("eventos-sites");
  std::vector<std::string> args = kTwoSites;
  args.insert(args.end(), {"--locais", twoSitesFile(sites), "--silencioso"});
  const struct {
    const char* name;
    const char* starts;
  } cases[] = {{"a.ICS", "BEGIN:VCALENDAR"},
               {"b.json", "{"},
               {"c.csv", "local,estrela"},
               {"d.txt", "Ocultações"},
               {"e.html", "<!DOCTYPE html>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> run = args;
    run.insert(run.end(), {"-o", folder + "/" + c.name});
    RunResult r = runEventos(run);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = readText(folder + "/" + c.name);
    EXPECT_EQ(text.substr(0, std::string(c.starts).size()), c.starts) << text.substr(0, 200);
  }
}

TEST(EventosCommand, FiltersLeaveEventsOutAndTheSummaryCountsThem) {
  std::vector<std::string> base = {"--local", "-23.55,-46.63,760", "--de",   "2027-01-01",
                                   "--ate",   "2028-01-01",        "--todas"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = base;
    a.insert(a.end(), extra.begin(), extra.end());
    return runJson(a);
  };
  json all = with({"--alt-min", "-90"});
  std::size_t total = all["eventos"].size();
  ASSERT_GT(total, 20u);
  EXPECT_EQ(all["resumo"]["mostradas"], total);

  json visible = with({});
  const json& s = visible["resumo"];
  EXPECT_EQ(s["mostradas"].get<std::size_t>() + s["estrela_abaixo"].get<std::size_t>(), total);
  EXPECT_GT(s["estrela_abaixo"].get<int>(), 0);
  for (const json& e : visible["eventos"]) {
    EXPECT_TRUE(e["imersao"]["alt_estrela"] >= 0 || e["emersao"]["alt_estrela"] >= 0);
  }

  json dark = with({"--sol-max", "-6", "--alt-min", "10"});
  const json& d = dark["resumo"];
  EXPECT_EQ(d["mostradas"].get<std::size_t>() + d["estrela_abaixo"].get<std::size_t>() +
                d["sol_acima"].get<std::size_t>(),
            total);
  EXPECT_GT(d["sol_acima"].get<int>(), 0);
  for (const json& e : dark["eventos"]) {
    bool one = false;
    for (const char* c : {"imersao", "emersao"}) {
      one = one || (e[c]["alt_estrela"] >= 10 && e[c]["alt_sol"] <= -6);
    }
    EXPECT_TRUE(one) << e.dump();
  }
  std::string text = d["texto"];
  EXPECT_NE(text.find("com a estrela abaixo de 10 graus"), std::string::npos) << text;
  EXPECT_NE(text.find("com o Sol acima de -6 graus"), std::string::npos) << text;

  // The table ends with the same summary.
  std::vector<std::string> table = base;
  table.insert(table.end(), {"--sol-max", "-6", "--alt-min", "10", "--silencioso"});
  RunResult r = runEventos(table);
  ASSERT_EQ(r.status, 0);
  // The table wraps a long summary at 100 columns, continuing with two blanks.
  std::string joined = std::regex_replace(r.out, std::regex("\n  "), " ");
  EXPECT_NE(joined.find(text), std::string::npos) << r.out;

  // Without --todas the telescope's rule leaves out what it cannot show,
  // counted apart; --folga-min raises the bar.
  base.pop_back();
  for (const char* margin : {"0", "2"}) {
    json seen = with({"--sol-max", "-6", "--alt-min", "10", "--folga-min", margin});
    const json& v = seen["resumo"];
    EXPECT_EQ(v["mostradas"].get<std::size_t>() + v["estrela_abaixo"].get<std::size_t>() +
                  v["sol_acima"].get<std::size_t>() + v["fraca_demais"].get<std::size_t>(),
              total);
    EXPECT_EQ(v["estrela_abaixo"], d["estrela_abaixo"]);
    EXPECT_GT(v["fraca_demais"].get<int>(), 0) << margin;
    for (const json& e : seen["eventos"]) {
      bool one = false;
      for (const char* c : {"imersao", "emersao"}) {
        one = one || (e[c]["alt_estrela"] >= 10 && e[c]["alt_sol"] <= -6 &&
                      e[c]["folga"] >= std::stod(margin));
      }
      EXPECT_TRUE(one) << e.dump();
    }
    EXPECT_NE(v["texto"].get<std::string>().find(
                  "com a estrela fraca demais para o telescópio de 200 mm (folga abaixo de +" +
                  std::string(margin) + ",0 mag)"),
              std::string::npos)
        << v["texto"];
  }
}

// The visibility estimate on a real year: the default list keeps what a
// 200 mm telescope shows, and the estimate behaves as observers find it.
TEST(EventosCommand, TheDefaultListIsWhatTheTelescopeShows) {
  std::vector<std::string> year = {"--local", "-23.55,-46.63,760", "--de",      "2027-01-01",
                                   "--ate",   "2028-01-01",        "--mag-max", "10.5"};
  std::vector<std::string> every = year;
  every.push_back("--todas");
  json all = runJson(every);
  json listed = runJson(year);
  std::size_t occultations = all["eventos"].size();
  std::size_t shown = listed["eventos"].size();
  ASSERT_GT(occultations, 5000u);
  // Between a tenth and a half of the occultations above the horizon.
  EXPECT_GT(shown * 10, occultations);
  EXPECT_LT(shown * 2, occultations);
  EXPECT_EQ(listed["resumo"]["fraca_demais"].get<std::size_t>() + shown, occultations);

  int sunUpBright = 0;
  int nightCrescent = 0;
  int pairs = 0;
  // The events listed by default, by star and immersion.
  std::set<std::pair<std::string, std::string>> kept;
  for (const json& e : listed["eventos"]) {
    kept.insert({e["estrela"].get<std::string>(), e["imersao"]["ut"].get<std::string>()});
    bool one = false;
    for (const char* name : {"imersao", "emersao"}) {
      one = one || (e[name]["alt_estrela"] >= 0 && e[name]["folga"] >= -0.005);
    }
    EXPECT_TRUE(one) << e.dump();
  }
  for (const json& e : all["eventos"]) {
    double v = e["magnitude"];
    double lit = e["fracao_iluminada"];
    bool clearlyShown = false;
    for (const char* name : {"imersao", "emersao"}) {
      const json& c = e[name];
      bool dark = c["limbo"] == "escuro";
      double folga = c["folga"];
      EXPECT_NEAR(folga, c["mag_limite"].get<double>() - v, 0.011);
      EXPECT_LE(c["mag_limite"].get<double>(), 2 + 5 * std::log10(200.0));
      if (std::fabs(folga) > 0.005) {
        EXPECT_EQ(c["visibilidade"] == 0, folga < 0) << e.dump();
      }
      if (c["alt_estrela"] >= 0 && folga > 0.005) clearlyShown = true;
      // Sun up: nothing fainter than V 3; a first-magnitude star at the dark
      // limb with the Moon well up is seen.
      if (c["alt_sol"] > 0 && v > 3) {
        EXPECT_LT(folga, 0) << e.dump();
      }
      if (c["alt_sol"] > 0 && v <= 1.5 && dark && c["alt_lua"] > 20) {
        EXPECT_GE(folga, 0) << e.dump();
        ++sunUpBright;
      }
      // A night crescent, more than a minute of arc from its terminator.
      if (c["alt_sol"] < -18 && dark && c["dist_terminador"] > 60 && lit < 0.2) {
        EXPECT_GE(c["mag_limite"], 10.5) << e.dump();
        ++nightCrescent;
      }
      // The sunlit limb of a Moon more than 70 % lit: only V 5 and brighter.
      if (!dark && lit > 0.7 && folga >= 0) {
        EXPECT_LE(v, 5) << e.dump();
      }
      if (!dark) {
        EXPECT_EQ(c["dist_terminador"], 0);
      }
    }
    // One limb each, both in the night: the bright one is the harder.
    const json& i = e["imersao"];
    const json& r = e["emersao"];
    if (i["limbo"] != r["limbo"] && i["alt_sol"] < -12 && r["alt_sol"] < -12) {
      const json& bright = i["limbo"] == "brilhante" ? i : r;
      const json& dark = i["limbo"] == "brilhante" ? r : i;
      EXPECT_LT(bright["folga"], dark["folga"]) << e.dump();
      ++pairs;
    }
    // The default list holds every event with a contact of folga >= 0 (the
    // star above the horizon there); the folga is printed rounded.
    if (clearlyShown) {
      EXPECT_EQ(kept.count({e["estrela"].get<std::string>(), i["ut"].get<std::string>()}), 1u)
          << e.dump();
    }
  }
  EXPECT_GT(sunUpBright, 0);
  EXPECT_GT(nightCrescent, 50);
  EXPECT_GT(pairs, 100);
}

// The limit grows with the aperture, never past 2 + 5 log10 D, and a larger
// telescope lists more; the heading states the telescope and the rule.
TEST(EventosCommand, TheApertureSetsTheLimitAndTheHeadingSaysIt) {
  std::vector<std::string> base = {"--local",    "38.72,-9.14,50", "--de", "2027-03-01", "--ate",
                                   "2027-05-01", "--mag-max",      "9",    "--todas"};
  std::vector<json> runs;
  for (const char* aperture : {"50", "100", "200", "400"}) {
    std::vector<std::string> a = base;
    a.insert(a.end(), {"--abertura", aperture});
    runs.push_back(runJson(a));
  }
  ASSERT_GT(runs[0]["eventos"].size(), 20u);
  const double apertures[] = {50, 100, 200, 400};
  for (std::size_t k = 0; k < runs.size(); ++k) {
    ASSERT_EQ(runs[k]["eventos"].size(), runs[0]["eventos"].size());
    for (std::size_t n = 0; n < runs[k]["eventos"].size(); ++n) {
      for (const char* c : {"imersao", "emersao"}) {
        double limit = runs[k]["eventos"][n][c]["mag_limite"];
        EXPECT_LE(limit, 2 + 5 * std::log10(apertures[k]) + 0.005);
        if (k > 0) {
          EXPECT_GT(limit, runs[k - 1]["eventos"][n][c]["mag_limite"].get<double>());
        }
      }
    }
  }
  std::vector<std::string> table = base;
  table.pop_back();
  table.insert(table.end(), {"--abertura", "100", "--silencioso"});
  RunResult r = runEventos(table);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string joined = std::regex_replace(r.out, std::regex("\n  "), " ");
  EXPECT_NE(joined.find("Filtros: estrela a 0° ou mais (altura aparente), folga de +0,0 mag ou "
                        "mais (mag. limite - V, telescópio de 100 mm), num dos contatos"),
            std::string::npos)
      << r.out;
  EXPECT_NE(joined.find("D: visibilidade "), std::string::npos);
  RunResult both = runEventos({"--local", "38.72,-9.14,50", "--de", "2027-03-01", "--ate",
                               "2027-03-02", "--todas", "--folga-min", "1"});
  EXPECT_NE(both.status, 0);

  // The page and the calendar follow the default list: one drawing, one
  // calendar event for each event of the JSON.
  std::vector<std::string> listed = base;
  listed.pop_back();
  std::size_t expected = runJson(listed)["eventos"].size();
  ASSERT_GT(expected, 0u);
  ASSERT_LT(expected, runs[2]["eventos"].size());
  for (const auto& [format, mark] :
       {std::pair{"ics", "BEGIN:VEVENT"}, std::pair{"html", "<article class=\"evento\""}}) {
    std::vector<std::string> a = listed;
    a.insert(a.end(), {"--formato", format, "--silencioso"});
    RunResult out = runEventos(a);
    ASSERT_EQ(out.status, 0) << out.err;
    std::size_t count = 0;
    for (std::size_t at = out.out.find(mark); at != std::string::npos;
         at = out.out.find(mark, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, expected) << format;
    // Each contact's visibility in words there too.
    std::string unfolded = std::regex_replace(out.out, std::regex("\r\n "), "");
    EXPECT_NE(unfolded.find(format == std::string("ics") ? "; visibilidade " : "visibilidade "),
              std::string::npos)
        << format;
  }
}

// --alt-min is the star's apparent altitude, as the dialogue, the map and
// the sites table have it: a low event whose star rises above the limit only
// by refraction is shown, with the true altitude beside the apparent one.
TEST(EventosCommand, TheAltitudeFilterIsTheApparentAltitude) {
  std::vector<std::string> base = {"--local", "-23.55,-46.63,760", "--de", "2027-01-01",
                                   "--ate",   "2028-01-01"};
  std::vector<std::string> all = base;
  all.insert(all.end(), {"--alt-min", "-90"});
  json every = runJson(all);
  const json* low = nullptr;
  double threshold = 0;
  double gap = 0;
  for (const json& e : every["eventos"]) {
    double apparent = std::max(e["imersao"]["alt_estrela"].get<double>(),
                               e["emersao"]["alt_estrela"].get<double>());
    double geometric = std::max(e["imersao"]["alt_estrela_verdadeira"].get<double>(),
                                e["emersao"]["alt_estrela_verdadeira"].get<double>());
    if (geometric > -1) {
      // (The core's refraction is applied below the horizon too, where it
      // turns negative far down.)
      EXPECT_GT(apparent, geometric - 0.011);
    }
    // The lowest event seen above the horizon: refraction lifts it most.
    if (geometric > 0 && (!low || apparent < threshold)) {
      low = &e;
      threshold = apparent;
      gap = apparent - geometric;
    }
  }
  ASSERT_NE(low, nullptr);
  ASSERT_GT(gap, 0.02);
  threshold -= gap / 2;  // above the true altitude, below the apparent one
  std::vector<std::string> filtered = base;
  filtered.insert(filtered.end(), {"--alt-min", std::to_string(threshold)});
  json shown = runJson(filtered);
  bool found = false;
  for (const json& e : shown["eventos"]) {
    found = found || e["imersao"]["ut"] == (*low)["imersao"]["ut"];
  }
  EXPECT_TRUE(found) << threshold << " " << low->dump();
}

TEST(EventosCommand, BadInputIsRefusedWithAClearMessageAndNothingWritten) {
  ScratchFolder scratch("eventos-bad");
  const std::string folder = scratch.path();
  writeText(folder + "/locais.csv",
            "nome,latitude,longitude,altitude\nA,-23.5,-46.6,0\nB,91,0,0\n");
  writeText(
      folder + "/cat.csv",
      "nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude\nRegulus,10:08:22.3,11:58:02,0,0,0,0,1.4\n"
      "Spica,13:25:11.6,xx,0,0,0,0,1\n");
  // Names of a catalogue that are not UTF-8, and a zone cell with
  // terminal escapes.
  writeText(folder + "/nomes.csv",
            "nome,ar,dec,magnitude\nAntares,247.351915,-26.432003,1.0\n"
            "\"Bad\xff\xfe\",247.352515,-26.432003,1.0\n");
  writeText(folder + "/fusos.csv",
            "nome,latitude,longitude,altitude,fuso\nS0,-43.3,-52.8,0,Europe/Andorra\n"
            "\"N\x1b[2J\x1b]0;T\x07\",-23.5,-46.6,0,\x1b]0;TITLE\x07\x1b[2J\n");
  const std::vector<std::string> span = {"--de", "2027-01-01", "--ate", "2027-02-01"};
  // Only the files for 1800 to 2399, whatever else is installed.
  ScratchFolder ephemeris("eventos-efemerides-1800-2399");
  std::string basic = ocultacoes::testing::folderWithOnly(ephemeris, OCULTACOES_EPHE_DIR,
                                                          {"semo_18.se1", "sepl_18.se1"});
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--local", "-23.5,-46.6", "--de", "2027-02-01", "--ate", "2027-01-01"},
       1,
       "o intervalo está invertido ou vazio"},
      {{"--local", "-23.5,-46.6", "--de", "2450-01-01", "--ate", "2451-01-01", "--efemerides",
        basic},
       1,
       "sai dos arquivos de efemérides"},
      {{"--local", "-23.5,-46.6", "--de", "1700-01-01", "--ate", "1700-02-01", "--efemerides",
        basic},
       1,
       "sai dos arquivos de efemérides"},
      {{"--locais", folder + "/locais.csv"}, 1, folder + "/locais.csv:3: "},
      {{"--local", "-23.5,-46.6", "--catalogo", folder + "/cat.csv"},
       1,
       folder + "/cat.csv:3: declinação inválida"},
      {{"--local", "-23.5,-46.6", "--catalogo", folder + "/nenhum.csv"},
       1,
       folder + "/nenhum.csv: arquivo ou pasta não existe"},
      {{"--local", "-23.5,-46.6", "--catalogo", folder}, 1, folder + ": é uma pasta"},
      {{"--local", "-23.5,-46.6", "--catalogo", folder + "/nomes.csv", "--formato", "json"},
       1,
       folder + "/nomes.csv:3: nome não é UTF-8 válido"},
      {{"--local", "-23.5,-46.6", "--catalogo", "/dev/zero"},
       1,
       "/dev/zero:1: registro longo demais"},
      {{"--locais", folder + "/fusos.csv"},
       1,
       folder + "/fusos.csv:3: fuso inválido \"?]0;TITLE??[2J\""},
      {{"--local", "95,0"}, 2, "--local:"},
      {{"--local", "-23.5,-46.6", "--fuso", "3"}, 2, "--fuso"},
      {{"--local", "-23.5,-46.6", "--fuso", "America/Sao Paulo"},
       2,
       "fuso inválido \"America/Sao Paulo\""},
      {{}, 2, "falta o local"},
      {{"--local", "-23.5,-46.6", "--de", "2027-13-01", "--ate", "2028-01-01"},
       2,
       "--de: data inválida"},
      {{"--local", "-23.5,-46.6", "--formato", "xml"}, 2, ""},
      {{"--local", "-23.5,-46.6", "--mag-max", "nan"},
       2,
       "--mag-max: valor nan não é um número finito"},
      {{"--local", "-23.5,-46.6", "--alt-min", "nan"},
       2,
       "--alt-min: valor nan não é um número finito"},
      {{"--local", "-23.5,-46.6", "--sol-max", "-inf"},
       2,
       "--sol-max: valor -inf não é um número finito"},
      {{"--local", "-23.5,-46.6", "--nome", "Bad \xff\xfe", "--formato", "ics"},
       2,
       "--nome: o nome não é UTF-8 válido"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    bool hasSpan = std::find(args.begin(), args.end(), "--de") != args.end();
    if (!hasSpan) {
      args.insert(args.end(), span.begin(), span.end());
    }
    args.insert(args.end(), {"-o", folder + "/saida.txt"});
    RunResult r = runEventos(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos);
    EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(fs::exists(folder + "/saida.txt"));
  }
  // No temporary file left behind either.
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "locais.csv" || name == "cat.csv" || name == "nomes.csv" ||
                name == "fusos.csv")
        << name;
  }
  // An existing file is kept unless --sobrescrever.
  writeText(folder + "/saida.txt", "antes");
  RunResult kept = runEventos({"--local", "-23.5,-46.6", "--de", "2027-01-01", "--ate",
                               "2027-02-01", "-o", folder + "/saida.txt"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("--sobrescrever"), std::string::npos) << kept.err;
  EXPECT_EQ(readText(folder + "/saida.txt"), "antes");
}

// A user catalogue: Regulus under another name, its ICRS place in decimal
// degrees and the built-in catalogue's space motion, gives the built-in
// Regulus's events to the tenth of a second; a faint star is left out by
// --mag-max (and counted as left out), kept without it, and a star far from
// the ecliptic is never searched.
TEST(EventosCommand, AUserCatalogueStarGivesTheSameEventsAsTheCatalogues) {
  ScratchFolder scratch("eventos-catalogue");
  const std::string folder = scratch.path();
  writeText(folder + "/meu.csv",
            "nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude\n"
            "HIP 49669,152.09296246,11.96720878,-248.73,5.59,41.13,5.9,1.40\n"
            "Fraca,152.1,11.5,0,0,0,0,9.5\n"
            "Polar,37.95,89.26,44.48,-11.85,7.54,-16.42,2.02\n");
  std::vector<std::string> span = {"--local", "-3.1190,-60.0217,90", "--de",      "2026-01-01",
                                   "--ate",   "2027-01-01",          "--alt-min", "-90"};
  std::vector<std::string> mine = span;
  mine.insert(mine.end(), {"--catalogo", folder + "/meu.csv", "--mag-max", "4.5"});
  json user = runJson(mine);
  json builtIn = runJson(span);
  std::vector<const json*> regulus;
  for (const json& e : builtIn["eventos"]) {
    if (e["estrela"] == "Regulus") {
      regulus.push_back(&e);
    }
  }
  ASSERT_GE(regulus.size(), 3u);
  ASSERT_EQ(user["eventos"].size(), regulus.size()) << user.dump(1);
  for (std::size_t i = 0; i < regulus.size(); ++i) {
    const json& u = user["eventos"][i];
    EXPECT_EQ(u["estrela"], "HIP 49669");
    for (const char* c : {"imersao", "emersao"}) {
      EXPECT_NEAR(hoursFrom("2026-01-01", u[c]["ut"]) * 3600,
                  hoursFrom("2026-01-01", (*regulus[i])[c]["ut"]) * 3600, 0.1001);
      EXPECT_NEAR(u[c]["ap"].get<double>(), (*regulus[i])[c]["ap"].get<double>(), 0.0101);
    }
  }
  const std::vector<std::string> month = {
      "--local", "-3.1190,-60.0217,90", "--de",       "2026-01-01",
      "--ate",   "2026-02-01",          "--catalogo", folder + "/meu.csv"};
  RunResult whole = runEventos(month);
  EXPECT_NE(whole.out.find("Estrelas: 2 estrelas do catálogo " + folder +
                           "/meu.csv, a até 7 graus da eclíptica\n"),
            std::string::npos)
      << whole.out;
  std::vector<std::string> bright = month;
  bright.insert(bright.end(), {"--mag-max", "5"});
  RunResult table = runEventos(bright);
  // The heading's lines are wrapped at 100 columns: read them joined.
  table.out = std::regex_replace(table.out, std::regex("\n  "), " ");
  EXPECT_NE(table.out.find("Estrelas: 1 estrela do catálogo " + folder +
                           "/meu.csv, até a magnitude 5, a até 7 graus da eclíptica (1 mais fraca "
                           "que a magnitude 5 deixada de fora)\n"),
            std::string::npos)
      << table.out;
}

// The built-in catalogue holds stars only: the test points and the galactic
// centre of the ephemeris package's file, which it once listed as occulted
// from Tokyo on 2024-08-08 near 10:42 UT, are not searched; --mag-max 10.5
// searches the whole catalogue.
TEST(EventosCommand, TheBuiltInCatalogueHoldsStarsOnly) {
  json tokyo = runJson({"--local", "35.6895,139.6917,40", "--de", "2024-08-08", "--ate",
                        "2024-08-09", "--alt-min", "-90"});
  for (const json& e : tokyo["eventos"]) {
    std::string name = e["estrela"];
    for (const char* fake :
         {"ZerL2000", "GCRS00", "Infrared Dragon", "Zero2000", "Galactic", "SgrA"}) {
      EXPECT_EQ(name.find(fake), std::string::npos) << name;
    }
  }
  RunResult whole = runEventos({"--local", "35.6895,139.6917,40", "--de", "2024-08-08", "--ate",
                                "2024-08-08T06:00", "--mag-max", "10.5", "--silencioso"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find("Estrelas: 58780 estrelas do catálogo embutido, até a magnitude 10.5, a "
                           "até 7 graus da eclíptica\n"),
            std::string::npos)
      << whole.out;
}

// The whole table of a quarter at Brasilia, against the file kept beside
// the tests (made by this command and checked by hand against the
// calculator's report on the bundled ELN26JAN, with that file's TT - UT:
// 01:38:48.4 and 01:56:59.5).
TEST(EventosCommand, TheTableOfAQuarter) {
  RunResult r = runEventos({"--local", "-15.7939,-47.8828,1172", "--nome", "Brasília", "--de",
                            "2026-01-01", "--ate", "2026-04-01", "--fuso", "-03:00", "--alt-min",
                            "10", "--delta-t", "68.899", "--todas", "--silencioso"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected =
      readText(std::string(OCULTACOES_SOURCE_DIR) + "/tests/eventos/data/brasilia-2026-t1.tabela");
  EXPECT_EQ(r.out, expected);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

// Every line of the table fits 100 columns, whatever the sites and stars:
// a year at two sites with local times, every altitude.
TEST(EventosCommand, TheTableFitsAHundredColumns) {
  ScratchFolder sites("eventos-sites");
  std::vector<std::string> args = {"--de",      "2027-01-01",  "--ate",     "2028-01-01",
                                   "--fuso",    "-03:00",      "--locais",  twoSitesFile(sites),
                                   "--alt-min", "-90",         "--mag-max", "6",
                                   "--todas",   "--silencioso"};
  RunResult r = runEventos(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  int contacts = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto shown = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(shown, 100) << line;
    if (std::regex_search(line,
                          std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d \d\d:\d\d [DR] )"))) {
      ++contacts;
    }
  }
  EXPECT_GT(contacts, 40);
}

/// Standard output and error of the command run on a pseudo-terminal
/// (through script(1)).
std::string onTerminal(const std::string& arguments) {
  std::string command = OCULTACOES_EVENTOS_BINARY " " + arguments;
  return ocultacoes::testing::runCommand({"/usr/bin/script", "-qfec", command, "/dev/null"}).out;
}

TEST(EventosCommand, AProgressBarOnATerminalUnlessSilent) {
  if (::access("/usr/bin/script", X_OK) != 0) {
    GTEST_SKIP() << "script(1) is not installed";
  }
  ScratchFolder scratch("eventos-terminal");
  const std::string folder = scratch.path();
  std::string common = "--local -23.55,-46.63,760 --de 2027-01-01 --ate 2028-01-01 -o " + folder;
  std::string bar = onTerminal(common + "/a.txt");
  EXPECT_NE(bar.find("ocultacoes-eventos ["), std::string::npos) << bar;
  EXPECT_NE(bar.find("%"), std::string::npos) << bar;
  std::string quiet = onTerminal(common + "/b.txt --silencioso");
  EXPECT_EQ(quiet.find("ocultacoes-eventos ["), std::string::npos) << quiet;
  EXPECT_EQ(readText(folder + "/a.txt"), readText(folder + "/b.txt"));
  // Piped, the bar is never drawn.
  RunResult piped =
      runEventos({"--local", "-23.55,-46.63,760", "--de", "2027-01-01", "--ate", "2027-03-01"});
  EXPECT_TRUE(piped.err.empty()) << piped.err;
}

TEST(EventosCommand, HelpAndVersion) {
  RunResult version = runEventos({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "ocultacoes-eventos " OCULTACOES_VERSION "\n");
  RunResult help = runEventos({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text :
       {"--local", "--locais", "--mag-max", "--catalogo", "--alt-min", "--sol-max", "--fuso",
        "--formato", "--elementos", "--silencioso", "--tarefas", "POSITIVAS A LESTE"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // The description and its examples, above the usage line, fit a terminal.
  std::istringstream lines(help.out.substr(0, help.out.find("\nUso: ")));
  for (std::string line; std::getline(lines, line);) {
    const auto shown = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(shown, 92) << line;
  }
}

}  // namespace
}  // namespace ocultacoes::eventos::testing
