// ocultacoes-elementos as a user runs it: the files it writes, its summary,
// its options and its errors; and the small parsers behind its options.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "elementos/elementos.hpp"
#include "elements/element_file.hpp"
#include "support/run_program.hpp"
#include "support/tool_run.hpp"

namespace ocultacoes::elementos::testing {

using ocultacoes::testing::readText;
using ocultacoes::testing::runTool;
using ocultacoes::testing::ScratchDirectory;
using ocultacoes::testing::ToolRun;
namespace {

namespace fs = std::filesystem;

// Runs the tool in `dir` with the environment's ephemeris path cleared.
ToolRun tool(const ScratchDirectory& dir, const std::vector<std::string>& arguments,
             std::map<std::string, std::string> environment = {}) {
  environment.emplace("SE_EPHE_PATH", "");
  return runTool(OCULTACOES_ELEMENTOS_BINARY, arguments, dir.path(), environment);
}

std::vector<std::string> entries(const ScratchDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

ElementSet readBack(const std::string& path) {
  ElementFileResult r = readElementPath(path);
  if (!r.elements) throw std::runtime_error("unreadable " + path);
  return *r.elements;
}

TEST(Command, WritesTheElementsFileAndTheSummary) {
  ScratchDirectory dir;
  ToolRun run = tool(dir, {"alf Leo", "2026-04-26T01:00"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Estrela:           Regulus (alpha Leo); HIP 49669, SAO 98967, HD 87901, HR 3982, "
            "dupla\n"
            "Lugar aparente:    AR 10h09m47.28s  Dec +11°50'14.3\" (equador e equinócio da data)\n"
            "Conjunção:         2026-04-26T01:29:03.5 TT = 2026-04-26T01:27:54.3Z (TU)\n"
            "ΔT:                69.200 s (padrão: IERS EOP C04 observado até 2022-11-29, mantido "
            "depois)\n"
            "Distância mínima:  0.180 raios terrestres do eixo da sombra ao centro da Terra\n"
            "Faixa:             existem ambos os limites da faixa\n"
            "Ajuste:            T0 = 1 h TT de 2026-04-26; de -1.85 h a 2.80 h, 94 pontos a cada "
            "0.05 h\n"
            "Maior resíduo:     0.148″\n"
            "Arquivo:           REG26APR.DAT\n");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"REG26APR.DAT"});
  std::string text = readText(dir.file("REG26APR.DAT"));
  EXPECT_EQ(text.substr(0, text.find('\r')), "Ocultacao de Regulus (alpha Leo) 2026-04-26");
  ElementSet e = readBack(dir.file("REG26APR.DAT"));
  EXPECT_EQ(e.title, "Ocultacao de Regulus (alpha Leo) 2026-04-26");
  EXPECT_EQ(e.T0, 1);
  EXPECT_EQ(e.deltaT, 69.2);
  EXPECT_EQ(e.L0, 0.2725076);
  EXPECT_EQ(e.cone, 0);
  // The bundled file of this event, made independently: the same elements
  // to within the choice of the fit interval.
  EXPECT_NEAR(e.x0, -0.1737089785, 5e-6);
  EXPECT_NEAR(e.y0, 0.2830942445, 5e-6);
  EXPECT_NEAR(e.x1, 0.5196379256, 5e-6);
  EXPECT_NEAR(e.y1, -0.2501091263, 5e-6);
  EXPECT_NEAR(e.d0, 11.8372937684, 1e-8);
  EXPECT_NEAR(e.mu0, 76.6059015063, 1e-6);
  EXPECT_NEAR(e.mu1, 15.0410706127, 1e-8);
}

TEST(Command, GivesTheSameInJson) {
  ScratchDirectory dir;
  ToolRun run = tool(dir, {"--json", "Elnath", "2026-11-25", "--delta-t", "69.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["estrela"]["nome"], "Elnath");
  EXPECT_EQ(j["estrela"]["designacao"], "beTau");
  EXPECT_EQ(j["estrela"]["hip"], 25428);
  EXPECT_EQ(j["estrela"]["sao"], 77168);
  EXPECT_EQ(j["estrela"]["hd"], 35497);
  EXPECT_EQ(j["estrela"]["hr"], 1791);
  EXPECT_EQ(j["estrela"]["componente"], nullptr);
  EXPECT_EQ(j["estrela"]["do_catalogo"], true);
  EXPECT_EQ(j["faixa"], "so_limite_norte");
  EXPECT_EQ(j["delta_t_s"], 69.5);
  EXPECT_EQ(j["delta_t_fonte"], "usuario");
  EXPECT_EQ(j["ajuste"]["dia"], "2026-11-26");
  EXPECT_EQ(j["ajuste"]["T0_h"], 0);
  EXPECT_EQ(j["ajuste"]["inicio_h"], -2.4);
  EXPECT_EQ(j["ajuste"]["fim_h"], 1.65);
  EXPECT_EQ(j["ajuste"]["pontos"], 82);
  EXPECT_LT(j["ajuste"]["maior_residuo_arcsec"].get<double>(), 0.3);
  EXPECT_EQ(j["ajuste"]["aviso"], false);
  EXPECT_EQ(j["conjuncao"]["tt"], "2026-11-25T23:36:45.7 TT");
  EXPECT_EQ(j["conjuncao"]["tu"], "2026-11-25T23:35:36.2Z");  // 69.5 s before
  EXPECT_EQ(j["arquivo"], "ELN26NOV.DAT");
  EXPECT_EQ(j["titulo"], "Ocultacao de Elnath (beta Tau) 2026-11-26");
  EXPECT_EQ(readBack(dir.file("ELN26NOV.DAT")).deltaT, 69.5);
}

TEST(Command, WritesTheElementsOfAMissToo) {
  // Aldebaran is out of the Moon's reach in 2026 only by a few degrees: the
  // elements say so, and the interactive program will.
  ScratchDirectory dir;
  ToolRun run = tool(dir, {"--json", "Aldebaran", "2026-03-01"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["faixa"], "sem_ocultacao");
  EXPECT_GT(j["distancia_minima_raios"].get<double>(), 1.3);
  EXPECT_EQ(j["arquivo"], "ALD26FEB.DAT");
  EXPECT_EQ(readBack(dir.file("ALD26FEB.DAT")).T0, 20);
}

TEST(Command, FindsTheEventNearestTheDateOrInstant) {
  // A date alone stands for its noon; the event is the conjunction nearest
  // to the instant within half a sidereal month.
  struct Case {
    const char* instant;
    const char* file;
    double T0;
  };
  for (const Case& c : std::vector<Case>{{"2026-04-26", "REG26APR.DAT", 1},
                                         {"2026-04-26T01:27", "REG26APR.DAT", 1},
                                         {"2026-05-05T12:00:00Z", "REG26APR.DAT", 1},
                                         {"2026-04-15T09:00-03:00", "REG26APR.DAT", 1},
                                         {"2026-05-12", "REG26MAY.DAT", 7}}) {
    ScratchDirectory dir;
    ToolRun run = tool(dir, {"regulus", c.instant});
    ASSERT_EQ(run.status, 0) << c.instant << run.err;
    ASSERT_EQ(entries(dir), std::vector<std::string>{c.file}) << c.instant;
    EXPECT_EQ(readBack(dir.file(c.file)).T0, c.T0) << c.instant;
  }
}

TEST(Command, TakesAStarByItsCoordinates) {
  ScratchDirectory dir;
  ASSERT_EQ(tool(dir, {"Regulus", "2026-04-26"}).status, 0);
  ToolRun run = tool(
      dir, {"--ra", "10:08:22.31099", "--dec", "+11:58:01.9516", "--pm-ra", "-248.73", "--pm-dec",
            "5.59", "--paralaxe", "41.13", "--vr", "5.9", "--nome", "HIP 49669", "2026-04-26"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Estrela:           HIP 49669\n"), std::string::npos) << run.out;
  ElementSet catalogue = readBack(dir.file("REG26APR.DAT"));
  ElementSet typed = readBack(dir.file("HIP26APR.DAT"));
  EXPECT_EQ(typed.title, "Ocultacao de HIP 49669 2026-04-26");
  for (auto field :
       {&ElementSet::x0, &ElementSet::x1, &ElementSet::x2, &ElementSet::y0, &ElementSet::y1,
        &ElementSet::y2, &ElementSet::d0, &ElementSet::d1, &ElementSet::mu0, &ElementSet::mu1}) {
    EXPECT_NEAR(typed.*field, catalogue.*field, 1e-11);
  }
  // Without motion the star stands elsewhere by decades of proper motion.
  ToolRun still =
      tool(dir, {"--ra", "10.1395308", "--dec", "11.967209", "-o", "still.dat", "2026-04-26"});
  ASSERT_EQ(still.status, 0) << still.err;
  EXPECT_NE(readBack(dir.file("still.dat")).x0, catalogue.x0);
  EXPECT_EQ(readBack(dir.file("still.dat")).title, "Ocultacao de Estrela 2026-04-26");
}

TEST(Command, RefusesToOverwriteUnlessTold) {
  ScratchDirectory dir;
  {
    std::ofstream keep(dir.file("REG26APR.DAT"));
    keep << "mine\n";
  }
  ToolRun run = tool(dir, {"Regulus", "2026-04-26"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ocultacoes-elementos: REG26APR.DAT já existe; use --sobrescrever\n");
  EXPECT_EQ(readText(dir.file("REG26APR.DAT")), "mine\n");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"REG26APR.DAT"});  // no temporary left
  run = tool(dir, {"Regulus", "2026-04-26", "--sobrescrever"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readBack(dir.file("REG26APR.DAT")).T0, 1);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"REG26APR.DAT"});
}

TEST(Command, WritesWhereTold) {
  ScratchDirectory dir;
  fs::create_directory(dir.file("sub"));
  ToolRun run = tool(dir, {"Antares", "2027-02-28", "-o", "sub/antares.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Arquivo:           sub/antares.dat\n"), std::string::npos) << run.out;
  EXPECT_EQ(readBack(dir.file("sub/antares.dat")).T0, 7);
  // To standard output: the file there, the summary on standard error.
  run = tool(dir, {"Antares", "2027-02-28", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, readText(dir.file("sub/antares.dat")));
  EXPECT_NE(run.err.find("Arquivo:           -\n"), std::string::npos) << run.err;
}

TEST(Command, StopsWhenTheEphemerisFilesAreMissing) {
  ScratchDirectory dir;
  ScratchDirectory empty;
  std::string expected = "ocultacoes-elementos: arquivos de efemérides não encontrados em " +
                         empty.path() + " (instale o pacote swe-basic-data)\n";
  ToolRun run = tool(dir, {"Regulus", "2026-04-26", "--efemerides", empty.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, expected);
  run = tool(dir, {"Regulus", "2026-04-26"}, {{"SE_EPHE_PATH", empty.path()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, expected);
  EXPECT_TRUE(entries(dir).empty());
  // --efemerides wins over the variable.
  run = tool(dir, {"Regulus", "2026-04-26", "--efemerides", OCULTACOES_EPHE_DIR},
             {{"SE_EPHE_PATH", empty.path()}});
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Command, ReportsBadInputAndUsage) {
  // Only the files for 1800 to 2399, whatever else is installed.
  std::string basic = ocultacoes::testing::folderWithOnly(
      OCULTACOES_EPHE_DIR, {"semo_18.se1", "sepl_18.se1"}, "elementos-efemerides-1800-2399");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* error;  // the first line of standard error
  };
  const std::vector<Case> cases{
      {{"Regulsu", "2026-04-26"},
       1,
       "ocultacoes-elementos: estrela desconhecida no catálogo: \"Regulsu\"; nomes mais próximos: "
       "Regulus,"},
      {{"Regulus", "2026-13-01"}, 1, "ocultacoes-elementos: instante inválido: \"2026-13-01\""},
      {{"Regulus", "ontem"}, 1, "ocultacoes-elementos: instante inválido: \"ontem\""},
      {{"Sirius", "2026-04-26"}, 1, "ocultacoes-elementos: estrela desconhecida no catálogo"},
      {{"Regulus", "2600-01-01", "--efemerides", basic}, 1, "ocultacoes-elementos: instante fora do intervalo"},
      {{"Regulus", "2026-04-26", "--delta-t", "muito"},
       2,
       "ocultacoes-elementos: valor inválido para --delta-t: muito"},
      {{"Regulus", "2026-04-26", "--delta-t", "nan"},
       2,
       "ocultacoes-elementos: valor inválido para --delta-t: nan"},
      {{"Regulus"}, 2, "ocultacoes-elementos: dê a ESTRELA e o INSTANTE"},
      {{}, 2, "ocultacoes-elementos: "},
      {{"--ra", "10:08:22", "2026-04-26"}, 2, "ocultacoes-elementos: --ra e --dec vão juntas"},
      {{"--ra", "25:00:00", "--dec", "10", "2026-04-26"},
       2,
       "ocultacoes-elementos: --ra inválida: 25:00:00"},
      {{"--ra", "10:08", "--dec", "95", "2026-04-26"},
       2,
       "ocultacoes-elementos: --dec inválida: 95"},
      {{"--ra", "10:08", "--dec", "10", "Regulus", "2026-04-26"},
       2,
       "ocultacoes-elementos: com --ra e --dec, dê só o INSTANTE"},
      {{"--nome", "X", "Regulus", "2026-04-26"},
       2,
       "ocultacoes-elementos: --pm-ra, --pm-dec, --paralaxe, --vr e --nome exigem --ra e --dec"},
      {{"--json", "-o", "-", "Regulus", "2026-04-26"}, 2, "ocultacoes-elementos: --json e -o -"},
      {{"--desconhecida", "Regulus", "2026-04-26"}, 2, "ocultacoes-elementos: opção desconhecida"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    ToolRun run = tool(dir, c.arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << shown << "\n" << run.err;
    if (c.status == 2) {
      EXPECT_NE(run.err.find("Use --help"), std::string::npos) << shown;
    }
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_TRUE(entries(dir).empty()) << shown;
  }
}

TEST(Command, HelpsInPortugueseAndGivesItsVersion) {
  ScratchDirectory dir;
  ToolRun help = tool(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"--efemerides", "SE_EPHE_PATH", "--sobrescrever", "--delta-t", "--json",
                           "--ra", "--paralaxe", "LESTE", "ISO 8601", "ESTRELA"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  ToolRun version = tool(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("ocultacoes-elementos ") + OCULTACOES_VERSION + "\n");
}

TEST(Parts, RightAscensionAsTyped) {
  struct Case {
    const char* text;
    std::optional<double> hours;
  };
  for (const Case& c : std::vector<Case>{{"10:08:22.311", 10 + 8 / 60.0 + 22.311 / 3600},
                                         {"10 08 22.311", 10 + 8 / 60.0 + 22.311 / 3600},
                                         {"10h08m22.311s", 10 + 8 / 60.0 + 22.311 / 3600},
                                         {"10.1395", 10.1395},
                                         {"0", 0.0},
                                         {"23:59:59.99", 23 + 59 / 60.0 + 59.99 / 3600},
                                         {"24", std::nullopt},
                                         {"10:60", std::nullopt},
                                         {"10.5:08", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"", std::nullopt},
                                         {"1:2:3:4", std::nullopt},
                                         {"nan", std::nullopt},
                                         {"1e1", std::nullopt}}) {
    std::string why;
    std::optional<double> got = parseRightAscensionHours(c.text, &why);
    ASSERT_EQ(got.has_value(), c.hours.has_value()) << c.text;
    if (got) {
      EXPECT_NEAR(*got, *c.hours, 1e-12) << c.text;
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

TEST(Parts, DefaultFileNames) {
  struct Case {
    const char* name;
    const char* designation;
    companion::CalendarDate day;
    const char* file;
  };
  for (const Case& c : std::vector<Case>{{"Regulus", "alLeo", {2026, 11, 3}, "REG26NOV.DAT"},
                                         {"Alcyone", "etTau", {2027, 8, 25}, "ALC27AUG.DAT"},
                                         {"HIP 49669", "", {2030, 1, 1}, "HIP30JAN.DAT"},
                                         {"", "alLeo", {2100, 12, 31}, "ALL00DEC.DAT"},
                                         {"9 Tau", "", {2026, 2, 1}, "TAU26FEB.DAT"},
                                         {"49669", "", {2026, 2, 1}, "OCU26FEB.DAT"}}) {
    ephemeris::StarRecord s;
    s.name = c.name;
    s.designation = c.designation;
    EXPECT_EQ(defaultFileName(s, c.day), c.file) << c.name;
  }
}

}  // namespace
}  // namespace ocultacoes::elementos::testing
