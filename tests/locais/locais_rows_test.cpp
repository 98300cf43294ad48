// ocultacoes-locais as a user runs it: hostile rows reported with their line
// numbers while the good rows are still written, the JSON and the table of
// the same run, and a large table streamed in constant memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "support/map_checks.hpp"
#include "support/sanitized.hpp"

namespace ocultacoes::testing {
namespace {

std::string event(const std::string& name) {
  return sourcePath("examples/" + name + ".DAT");
}

const char* const kHeader = "nome,latitude,longitude,altitude\n";
const char* const kBrasilia = "Brasília,-15.7939,-47.8828,1172\n";

// The rows of tests/locais/hostile_sites.csv, each bad one with its line.
TEST(LocaisRows, BadRowsAreReportedAndTheOthersWritten) {
  std::string file = sourcePath("tests/locais/hostile_sites.csv");
  RunResult r = runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ocultacoes-locais: " + file + ":3: latitude vazia\n" + "ocultacoes-locais: " +
                       file + ":5: latitude fora do intervalo de -90 a 90 graus\n" +
                       "ocultacoes-locais: " + file + ":6: latitude não é um número: \"NaN\"\n" +
                       "ocultacoes-locais: " + file + ":7: longitude não é um número: \"inf\"\n" +
                       "ocultacoes-locais: " + file + ":8: aspas não fechadas\n");
  CsvTable t = parseCsv(r.out);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0], "Brasília");
  EXPECT_EQ(t.rows[1][0], "nome \"com\" aspas, e vírgula");  // quoted again on the way out
  EXPECT_EQ(t.rows[2][0], "depois");  // the stray quote cost its own row only
  // The degrees, minutes and seconds row is the same place as the decimal one.
  for (std::size_t c = 1; c < t.header.size(); ++c) {
    EXPECT_EQ(t.rows[1][c], t.rows[0][c]) << t.header[c];
  }
}

// Columns by their header names, CR-only line ends, -0 read as 0, and no
// control character of a name reaching the terminal.
TEST(LocaisRows, HeaderNamesLineEndsAndNamesMadeSafeForTheTerminal) {
  RunResult lonLat =
      runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-"},
                 "nome,longitude,latitude,altitude\rBrasilia,-47.88,-15.79,1172\rD,-0,-0,-0\r");
  ASSERT_EQ(lonLat.status, 0) << lonLat.err;
  CsvTable t = parseCsv(lonLat.out);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0][t.column("latitude")], "-15.790000");
  EXPECT_EQ(t.rows[0][t.column("longitude")], "-47.880000");
  EXPECT_EQ(t.rows[0][t.column("resultado")], "ocultada");
  EXPECT_EQ(lonLat.out.find("-0.000000"), std::string::npos) << lonLat.out;
  EXPECT_EQ(lonLat.out.find(",-0,"), std::string::npos) << lonLat.out;

  RunResult unknown = runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-"}, "nome,x,y\nA,1,2\n");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(
      unknown.err.rfind(
          "ocultacoes-locais: (entrada):1: cabeçalho não entendido: coluna desconhecida \"x\"", 0),
      0u)
      << unknown.err;

  RunResult table =
      runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "--formato", "tabela"},
                 std::string(kHeader) + "\"\x1b[31mVermelho\x1b]0;t\a\tX\nY\",-15.79,-47.88,0\n" +
                     "\x1b[2J,nan\x1b[0m,0,0\n");
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(table.out.find('\a'), std::string::npos);
  EXPECT_EQ(table.err.find('\x1b'), std::string::npos) << table.err;
  EXPECT_NE(table.out.find("?[31mVermelho"), std::string::npos) << table.out;
}

// Input that cannot be read is an error: status 1, a message naming it, no
// output file.
TEST(LocaisRows, UnreadableInputIsAnErrorAndNothingIsWritten) {
  ScratchFolder scratch("locais-leitura");
  const std::filesystem::path folder = scratch.path();
  const std::string out = (folder / "saida.csv").string();
  // The folder itself as standard input.
  const int stdinFolder = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  int err[2];
  ASSERT_TRUE(stdinFolder >= 0 && ::pipe2(err, O_CLOEXEC) == 0);
  const pid_t pid =
      startProcess({OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "-o", out, "--silencioso"}, {},
                   stdinFolder, -1, err[1]);
  ::close(stdinFolder);
  ::close(err[1]);
  const std::string text = readToEnd(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(text, "ocultacoes-locais: (entrada): erro de leitura (é uma pasta)\n");
  EXPECT_FALSE(std::filesystem::exists(out));

  RunResult named = runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), folder.string(), "-o", out});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "ocultacoes-locais: " + folder.string() + ": é uma pasta\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(LocaisRows, ATenMegabyteLineIsOneBadRow) {
  std::string input =
      std::string(kHeader) + kBrasilia + std::string(10 << 20, 'x') + ",-15,-47,0\n" + kBrasilia;
  RunResult r = runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("ocultacoes-locais: (entrada):3: ", 0), 0u) << r.err.substr(0, 200);
  EXPECT_EQ(parseCsv(r.out).rows.size(), 2u);
  if (!kSanitized) {
    EXPECT_LT(r.peakKb, 12 * 1024);  // the 10 MB line is not held
  }
}

// The bundled titles ("2027 FEV 28", "2026 NOV 25/26 (T0 = 0h TT de NOV
// 26)") are dates: the same ISO times as with --data, and the columns never
// change their names (a script read "imersao_ut", then found "imersao_ut_h").
TEST(LocaisFormats, TheBundledTitlesAreDatesAndTheColumnsKeepTheirNames) {
  const struct {
    const char* event;
    const char* day;
  } kCases[] = {{"ANT27FEB", "2027-02-28"}, {"ELN26NOV", "2026-11-26"}, {"ALC27AUG", "2027-08-25"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.event);
    const std::string input =
        std::string(kHeader) + kBrasilia + "Montevidéu,-34.9011,-56.1645,40\n";
    RunResult fromTitle = runCommand({OCULTACOES_LOCAIS, event(c.event), "-"}, input);
    RunResult given = runCommand({OCULTACOES_LOCAIS, event(c.event), "-", "--data", c.day}, input);
    ASSERT_EQ(fromTitle.status, 0) << fromTitle.err;
    EXPECT_EQ(fromTitle.out, given.out);
    const std::vector<std::string> header = parseCsv(fromTitle.out).header;
    EXPECT_NE(std::find(header.begin(), header.end(), "imersao_ut"), header.end());
  }
  // A title without a date: hours, under the same names.
  ScratchFolder scratch("locais-no-date");
  const std::string folder = scratch.path();
  std::string text = readText(event("ANT27FEB"));
  const std::size_t titleEnd = text.find_first_of("\r\n");
  std::ofstream(folder + "/SEMDATA.DAT", std::ios::binary) << "Sem data" << text.substr(titleEnd);
  const std::string input = std::string(kHeader) + kBrasilia;
  RunResult dated = runCommand({OCULTACOES_LOCAIS, event("ANT27FEB"), "-"}, input);
  RunResult undated = runCommand({OCULTACOES_LOCAIS, folder + "/SEMDATA.DAT", "-"}, input);
  ASSERT_EQ(undated.status, 0) << undated.err;
  EXPECT_EQ(parseCsv(dated.out).header, parseCsv(undated.out).header);
}

TEST(LocaisFormats, JsonHasTheCsvColumnsAndTheTableOneLinePerSite) {
  std::string input = std::string(kHeader) + kBrasilia +
                      "Goiânia,-16.6869,-49.2648,750\nLuanda,-8.8390,13.2894,70\n";
  RunResult csv =
      runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "--data", "2026-01-02"}, input);
  RunResult json = runCommand(
      {OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "--data", "2026-01-02", "--formato", "json"},
      input);
  RunResult table = runCommand(
      {OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "--data", "2026-01-02", "--formato", "tabela"},
      input);
  ASSERT_EQ(csv.status, 0);
  ASSERT_EQ(json.status, 0);
  ASSERT_EQ(table.status, 0);
  CsvTable t = parseCsv(csv.out);
  nlohmann::json rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[i].items()) {
      keys.push_back(key);
    }
    std::vector<std::string> header = t.header;
    std::sort(keys.begin(), keys.end());
    std::sort(header.begin(), header.end());
    EXPECT_EQ(keys, header);
    EXPECT_EQ(rows[i]["nome"], t.rows[i][0]);
    EXPECT_EQ(rows[i]["resultado"], t.rows[i][t.column("resultado")]);
    EXPECT_EQ(rows[i]["maximo_ut"], t.rows[i][t.column("maximo_ut")]);
  }
  EXPECT_EQ(rows[0]["resultado"], "ocultada");
  EXPECT_EQ(rows[0]["imersao_ut"], "2026-01-02T01:38:48.4Z");
  EXPECT_EQ(rows[1]["resultado"], "nao_ocultada");  // Goiânia: a near miss, 1.012 radii south
  EXPECT_TRUE(rows[1]["imersao_ut"].is_null());
  EXPECT_EQ(rows[2]["emersao_baixa"], true);  // Luanda: the star sets during the occultation
  EXPECT_EQ(rows[2]["imersao_baixa"], false);
  // The apparent altitude, which the minimum altitude is taken on, with the
  // true one beside it: refraction lifts the star, by about 1' at 45 degrees
  // (Brasília) and more near the horizon (Luanda's emersion).
  const std::vector<std::string>& columns = t.header;
  auto apparent = std::find(columns.begin(), columns.end(), "imersao_alt");
  ASSERT_NE(apparent, columns.end());
  EXPECT_EQ(*(apparent + 1), "imersao_alt_verdadeira");
  for (const char* contact : {"imersao", "emersao"}) {
    double lift = rows[0][std::string(contact) + "_alt"].get<double>() -
                  rows[0][std::string(contact) + "_alt_verdadeira"].get<double>();
    EXPECT_GT(lift, 0.01) << contact;
    EXPECT_LT(lift, 0.03) << contact;
  }
  EXPECT_GT(rows[2]["emersao_alt"].get<double>() - rows[2]["emersao_alt_verdadeira"].get<double>(),
            0.03);
  // Title, legend, blank line, heading, then one line per site.
  std::size_t lines = std::count(table.out.begin(), table.out.end(), '\n');
  EXPECT_EQ(lines, 4u + 3u);
  EXPECT_NE(table.out.find("Goiânia"), std::string::npos);
  // Without --formato, an output file named .json gets JSON, any other CSV.
  ScratchFolder scratch("locais-formato");
  const std::filesystem::path folder = scratch.path();
  const struct {
    const char* name;
    const std::string& expected;
  } files[] = {{"equipe.json", json.out},
               {"EQUIPE.JSON", json.out},
               {"equipe.csv", csv.out},
               {"equipe.txt", table.out}};  // .txt is the table, as in ocultacoes-eventos
  for (const auto& f : files) {
    const std::string path = (folder / f.name).string();
    RunResult run = runCommand(
        {OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "--data", "2026-01-02", "-o", path}, input);
    ASSERT_EQ(run.status, 0) << f.name;
    EXPECT_EQ(readText(path), f.expected) << f.name;
  }
}

// The real limb at each contact, with the date: the same heights and
// shifts as the search's prediction of that contact gives (the table kept
// for Brasília's quarter: D -2.60 km -1.51" +21.2 s, R -2.46 km -1.42"
// -20.1 s; the search takes the Moon from its own tracks), the corrected
// instants that far from the smooth ones; nothing without contacts.
TEST(LocaisFormats, EachContactCarriesTheRealLimbWithTheDate) {
  std::string input = std::string(kHeader) + kBrasilia + "Goiânia,-16.6869,-49.2648,750\n";
  RunResult run =
      runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-", "--formato", "json"}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json rows = nlohmann::json::parse(run.out);
  const nlohmann::json& b = rows[0];
  EXPECT_NEAR(b["imersao_limbo_m"].get<double>(), -2600, 10);
  EXPECT_NEAR(b["imersao_limbo_arcsec"].get<double>(), -1.51, 0.006);
  EXPECT_NEAR(b["imersao_correcao_s"].get<double>(), 21.2, 0.06);
  EXPECT_NEAR(b["emersao_limbo_m"].get<double>(), -2460, 10);
  EXPECT_NEAR(b["emersao_limbo_arcsec"].get<double>(), -1.42, 0.006);
  EXPECT_NEAR(b["emersao_correcao_s"].get<double>(), -20.1, 0.06);
  EXPECT_EQ(b["imersao_ut_corrigido"], "2026-01-02T01:39:09.6Z");  // 01:38:48.4 + 21.19 s
  EXPECT_EQ(b["emersao_ut_corrigido"], "2026-01-02T01:56:39.5Z");  // 01:56:59.5 - 20.06 s
  EXPECT_EQ(b["imersao_correcao_mal_condicionada"], false);
  EXPECT_TRUE(rows[1]["imersao_limbo_m"].is_null());
}

// Memory does not grow with the table: 20 times the sites, the same peak.
TEST(LocaisStreaming, ALargeTableRunsInConstantMemory) {
  auto sites = [](int n) {
    std::string s = kHeader;
    for (int i = 0; i < n; ++i) {
      s += "s" + std::to_string(i) + "," + std::to_string(-20 + (i % 4000) * 0.01) + "," +
           std::to_string(-60 + (i / 4000 % 100) * 0.5) + ",0\n";
    }
    return s;
  };
  // Under the sanitizers, which make every contact's limb many times slower
  // and whose memory is not compared, a tenth of the table still streams.
  const int largeCount = kSanitized ? 40000 : 400000;
  std::string small = sites(20000), large = sites(largeCount);
  RunResult a = runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-"}, small);
  RunResult b = runCommand({OCULTACOES_LOCAIS, event("ELN26JAN"), "-"}, large);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(std::count(b.out.begin(), b.out.end(), '\n'), largeCount + 1);
  std::printf("peak memory %ld KiB for 20000 sites, %ld KiB for %d\n", a.peakKb, b.peakKb,
              largeCount);
  if (!kSanitized) {
    EXPECT_LT(b.peakKb, a.peakKb + 4096);
  }
}

}  // namespace
}  // namespace ocultacoes::testing
