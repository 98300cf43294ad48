// ocultacoes-locais on a planet's elements file: the disc's four contacts at
// a site, from the outer and inner cones the command makes of the centre's
// elements, against the contacts the event search finds for that site by
// its own fit of the body's shadow.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/files.hpp"
#include "support/map_checks.hpp"
#include "support/sanitized.hpp"

namespace ocultacoes::testing {
namespace {

// Seconds from 2000-01-01 of "YYYY-MM-DDThh:mm:ss.sZ".
double isoSeconds(const std::string& iso) {
  int year = std::stoi(iso.substr(0, 4));
  int month = std::stoi(iso.substr(5, 2));
  int day = std::stoi(iso.substr(8, 2));
  // Days from civil (proleptic Gregorian).
  year -= month <= 2 ? 1 : 0;
  int era = year / 400;
  int yoe = year - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  double days = era * 146097.0 + doe - 730425;
  return days * 86400 + std::stod(iso.substr(11, 2)) * 3600 + std::stod(iso.substr(14, 2)) * 60 +
         std::stod(iso.substr(17));
}

TEST(LocaisBodies, FourContactsAgreeWithTheEventSearch) {
  const struct {
    const char* local;
    const char* site;
    const char* from;
    const char* to;
    const char* body;
    const char* day;
    const char* file;
  } kCases[] = {
      {"38.72,-9.14,50", "Lisboa,38.72,-9.14,50\n", "2036-12-01", "2036-12-31", "Saturno",
       "2036-12-09", "SATURNO-2036-12-09.DAT"},
      {"-23.55,-46.63,760", "São Paulo,-23.55,-46.63,760\n", "2036-07-01", "2036-08-01", "Saturno",
       "2036-07-24", "SATURNO-2036-07-24.DAT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    RunResult search =
        runCommand({OCULTACOES_EVENTOS, "--local", c.local, "--de", c.from, "--ate", c.to,
                    "--corpos", "saturno", "--so-planetas", "--formato", "json"});
    ASSERT_EQ(search.status, 0) << search.err;
    const nlohmann::json events = nlohmann::json::parse(search.out)["eventos"];
    ASSERT_EQ(events.size(), 1u);
    const nlohmann::json& e = events[0];

    ScratchFolder dir("locais-corpo");
    std::string file = dir.file(c.file);
    RunResult elements = runCommand({OCULTACOES_ELEMENTOS, c.body, c.day, "-o", file});
    ASSERT_EQ(elements.status, 0) << elements.err;
    RunResult local = runCommand({OCULTACOES_LOCAIS, file, "-", "--formato", "json"},
                                 std::string("nome,latitude,longitude,altitude\n") + c.site);
    ASSERT_EQ(local.status, 0) << local.err;
    const nlohmann::json rows = nlohmann::json::parse(local.out);
    ASSERT_EQ(rows.size(), 1u);
    const nlohmann::json& r = rows[0];
    const struct {
      const char* ours;
      const char* search;
    } kContacts[] = {{"c1", "imersao"}, {"c2", "c2"}, {"c3", "c3"}, {"c4", "emersao"}};
    for (const auto& k : kContacts) {
      SCOPED_TRACE(k.ours);
      ASSERT_TRUE(r[std::string(k.ours) + "_ut"].is_string()) << r.dump();
      ASSERT_TRUE(e[k.search].is_object());
      EXPECT_NEAR(isoSeconds(r[std::string(k.ours) + "_ut"].get<std::string>()),
                  isoSeconds(e[k.search]["ut"].get<std::string>()), 1.0);
      EXPECT_NEAR(r[std::string(k.ours) + "_ap"].get<double>(), e[k.search]["ap"].get<double>(),
                  0.1);
      // The real limb is given at every contact of a dated file.
      EXPECT_TRUE(r[std::string(k.ours) + "_limbo_m"].is_number());
    }
    // C1 before the centre's immersion before C2; C3 before its emersion before C4.
    auto at = [&r](const std::string& name) { return isoSeconds(r[name].get<std::string>()); };
    EXPECT_LT(at("c1_ut"), at("imersao_ut"));
    EXPECT_LT(at("imersao_ut"), at("c2_ut"));
    EXPECT_LT(at("c3_ut"), at("emersao_ut"));
    EXPECT_LT(at("emersao_ut"), at("c4_ut"));
    // The ingress and egress, as the search gives them, in every format.
    for (const char* d : {"c1_c2_s", "c3_c4_s"}) {
      ASSERT_TRUE(r[d].is_number()) << r.dump();
      EXPECT_NEAR(r[d].get<double>(), e[d].get<double>(), 1.5) << d;
    }
    RunResult csv = runCommand({OCULTACOES_LOCAIS, file, "-", "--formato", "csv"},
                               std::string("nome,latitude,longitude,altitude\n") + c.site);
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::string ingress = fmt::format("{:.1f}", r["c1_c2_s"].get<double>());
    std::string egress = fmt::format("{:.1f}", r["c3_c4_s"].get<double>());
    std::size_t headerEnd = csv.out.find('\n');
    EXPECT_NE(csv.out.rfind(",c1_c2_s,c3_c4_s", headerEnd), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("," + ingress + "," + egress + "\n"), std::string::npos) << csv.out;
    RunResult table = runCommand({OCULTACOES_LOCAIS, file, "-", "--formato", "tabela"},
                                 std::string("nome,latitude,longitude,altitude\n") + c.site);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("C1→C2 s C3→C4 s"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(" " + ingress + " "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(" " + egress + "\n"), std::string::npos) << table.out;
  }
}

// A star's file has no disc columns: the header is the one it always had.
TEST(LocaisBodies, AStarsFileHasNoDiscColumns) {
  RunResult r = runCommand({OCULTACOES_LOCAIS, sourcePath("examples/ELN26JAN.DAT"), "-"},
                           "nome,latitude,longitude,altitude\nBrasília,-15.7939,-47.8828,1172\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("c1_ut"), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::testing
