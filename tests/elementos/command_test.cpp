// ocultacoes-elementos as a user runs it: the files it writes, its summary,
// its options and its errors; and the small parsers behind its options.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "elementos/elementos.hpp"
#include "elements/element_file.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace ocultacoes::elementos::testing {

using ocultacoes::testing::readText;
using ocultacoes::testing::runCommand;
using ocultacoes::testing::RunResult;
using ocultacoes::testing::ScratchFolder;
namespace {

namespace fs = std::filesystem;

// Runs the tool in `dir` with the environment's ephemeris path cleared.
RunResult tool(const ScratchFolder& dir, const std::vector<std::string>& arguments,
               std::map<std::string, std::string> environment = {}) {
  // emplace leaves an entry that is already in the map, so a test that passes its own SE_EPHE_PATH
  // overrides this default. Assigning with [] here would wipe the folder that
  // StopsWhenTheEphemerisFilesAreMissing sets.
  environment.emplace("SE_EPHE_PATH", "");
  std::vector<std::string> argv{OCULTACOES_ELEMENTOS_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The scratch folder is the working directory, so the default file name and relative -o paths
  // land where entries() and dir.file() look for them.
  return runCommand(argv, {}, {.directory = dir.path(), .environment = environment});
}

// Names in `dir` itself, without descending into subfolders. directory_iterator gives no fixed
// order, so they are sorted before tests compare them with a literal list.
std::vector<std::string> entries(const ScratchFolder& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads a written file through the project's own element reader, so a test also shows that the
// output can be read again. An unreadable file throws, which GoogleTest reports as a failure of
// the running test, and the optional is not dereferenced when empty.
ElementSet readBack(const std::string& path) {
  ElementFileResult r = readElementPath(path);
  if (!r.elements) throw std::runtime_error("unreadable " + path);
  return *r.elements;
}

TEST(Command, WritesTheElementsFileAndTheSummary) {
  ScratchFolder dir("elementos");
  RunResult run = tool(dir, {"alf Leo", "2026-04-26T01:00"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The whole summary is compared, so a change of wording, spacing or rounding shows here. Its
  // figures hang together: 01:29:03.5 TT less the ΔT of 69.2 s is 01:27:54.3 UT, and -1.85 h to
  // 2.80 h in steps of 0.05 h is 93 steps, hence 94 points.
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
            "Arquivo:           REGULUS-2026-04-26.DAT\n");
  // Comparing the full listing, not just looking for the name, also shows that the run leaves no
  // other file behind.
  EXPECT_EQ(entries(dir), std::vector<std::string>{"REGULUS-2026-04-26.DAT"});
  std::string text = readText(dir.file("REGULUS-2026-04-26.DAT"));
  // The title is the first line of the file, and that line ends in a carriage return. Cutting at
  // '\r' keeps the line ending out of the comparison.
  EXPECT_EQ(text.substr(0, text.find('\r')), "Ocultacao de Regulus (alpha Leo) 2026-04-26");
  ElementSet e = readBack(dir.file("REGULUS-2026-04-26.DAT"));
  EXPECT_EQ(e.title, "Ocultacao de Regulus (alpha Leo) 2026-04-26");
  // T0, ΔT, L0 and the cone are compared exactly, since they must come back from the text as the
  // same short decimals. The fitted coefficients below get tolerances.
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
  ScratchFolder dir("elementos");
  // ΔT is given by hand here, so the source reads "usuario" and the TT to UT difference below is
  // known exactly.
  RunResult run = tool(dir, {"--json", "Elnath", "2026-11-25", "--delta-t", "69.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  // --formato json is the listed spelling of --json.
  RunResult listed = tool(
      dir, {"--formato", "json", "--sobrescrever", "Elnath", "2026-11-25", "--delta-t", "69.5"});
  // The first run has already written ELNATH-2026-11-26.DAT in this folder, so the second needs
  // --sobrescrever to succeed. ASSERT stops the test here if it does not, before its output is
  // compared.
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, run.out);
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
  // The date typed was the 25th, but T0 is 0 h of the 26th: the conjunction at 23:36:45.7 TT is
  // nearer to that hour than to 23 h. The file name and the title below carry the day of T0, not
  // the day typed.
  EXPECT_EQ(j["ajuste"]["dia"], "2026-11-26");
  EXPECT_EQ(j["ajuste"]["T0_h"], 0);
  EXPECT_EQ(j["ajuste"]["inicio_h"], -2.4);
  EXPECT_EQ(j["ajuste"]["fim_h"], 1.65);
  // From -2.40 h to 1.65 h is 4.05 h, or 81 steps of 0.05 h, and both ends count: 82 points.
  EXPECT_EQ(j["ajuste"]["pontos"], 82);
  EXPECT_LT(j["ajuste"]["maior_residuo_arcsec"].get<double>(), 0.3);
  EXPECT_EQ(j["ajuste"]["aviso"], false);
  EXPECT_EQ(j["conjuncao"]["tt"], "2026-11-25T23:36:45.7 TT");
  EXPECT_EQ(j["conjuncao"]["tu"], "2026-11-25T23:35:36.2Z");  // 69.5 s before
  EXPECT_EQ(j["arquivo"], "ELNATH-2026-11-26.DAT");
  EXPECT_EQ(j["titulo"], "Ocultacao de Elnath (beta Tau) 2026-11-26");
  // Shows that the --delta-t value reaches the file itself and not just the summary.
  EXPECT_EQ(readBack(dir.file("ELNATH-2026-11-26.DAT")).deltaT, 69.5);
}

// The star data the elements come from, as the summary gives them: those
// of the catalogue, checked against the Hipparcos new reduction (van
// Leeuwen 2007) for a star of the bright-star file and one of the zone files.
TEST(Command, GivesTheStarDataInJson) {
  ScratchFolder dir("elementos");
  struct Case {
    const char* star;
    const char* instant;
    // Parallax in milliarcseconds, proper motions in milliarcseconds a year. A magnitude of 0
    // marks a case whose motions and magnitude are not compared, as for HIP 95477 below, where the
    // zeros are not expected values.
    double parallaxMas, pmRa, pmDec, magnitude;
  };
  for (const Case& c : {Case{"Regulus", "2026-04-26", 41.13, -248.73, 5.59, 1.36},
                        Case{"HIP 95477", "2027-04-01", 12.95, 0, 0, 0}}) {
    RunResult run = tool(dir, {"--json", c.star, c.instant});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json star = nlohmann::json::parse(run.out)["estrela"];
    SCOPED_TRACE(star.dump());
    EXPECT_EQ(star["referencial"], "ICRS");
    EXPECT_EQ(star["epoca"], "J2000.0");
    EXPECT_NEAR(star["paralaxe_mas"].get<double>(), c.parallaxMas, 0.005);
    EXPECT_GT(star["magnitude"].get<double>(), 0);
    // The zero magnitude works as a switch: with it, just the parallax, the frame, the epoch and a
    // positive magnitude are checked, plus the double-star fields in the else branch.
    if (c.magnitude != 0) {
      EXPECT_NEAR(star["mp_ar_mas_ano"].get<double>(), c.pmRa, 0.005);
      EXPECT_NEAR(star["mp_dec_mas_ano"].get<double>(), c.pmDec, 0.005);
      EXPECT_NEAR(star["magnitude"].get<double>(), c.magnitude, 0.05);
      // Right ascension 10h 08m 22.31099s turned into degrees: the hours with their fractions,
      // times 15, give about 152.0929625.
      EXPECT_NEAR(star["ar_j2000_graus"].get<double>(), (10 + 8 / 60.0 + 22.31099 / 3600) * 15,
                  1e-8);
      EXPECT_NEAR(star["velocidade_radial_km_s"].get<double>(), 5.9, 1e-9);
      EXPECT_EQ(star["tipo_espectral"], "B8IVn");
      EXPECT_NEAR(star["b_v"].get<double>(), -0.11, 0.04);  // Johnson B-V, published
      EXPECT_EQ(star["flamsteed"], "32 Leo");
    } else {
      // HR 7362's pair, as the double-star catalogue lists it.
      EXPECT_EQ(star["wds"].is_null(), star["wds_rho_arcsec"].is_null());
    }
  }
}

// A catalogue beside the program that is no file is skipped, and said; the
// next place is read.
TEST(Command, SaysWhenTheCatalogueBesideTheProgramIsSkipped) {
  ScratchFolder dir("elementos");
  fs::create_directories(dir.file("bin"));
  fs::create_directories(dir.file("share/ocultacoes"));
  // The program is copied into a bin folder with share/ocultacoes next to it, because the
  // catalogue is looked for relative to the program. Running the built binary in place would not
  // meet the objects planted here.
  const std::string program = dir.file("bin/ocultacoes-elementos");
  fs::copy_file(OCULTACOES_ELEMENTOS_BINARY, program);
  const std::string beside = dir.file("share/ocultacoes/estrelas_zodiacais.bin");
  struct Case {
    const char* what;
    // Puts the wrong kind of object at `beside`, which the lambdas capture by reference. It runs
    // inside the loop, after the path has been cleared.
    std::function<void()> make;
    const char* said;
  };
  const Case kCases[] = {
      {"folder", [&] { fs::create_directory(beside); }, "é uma pasta"},
      {"fifo", [&] { ASSERT_EQ(mkfifo(beside.c_str(), 0600), 0); }, "é um FIFO"},
      {"device", [&] { fs::create_symlink("/dev/null", beside); }, "é um dispositivo"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The three cases use the same path, so the object of the previous one has to go first.
    // remove_all does nothing if the path is absent, and for the symbolic link it removes the
    // link, not /dev/null.
    fs::remove_all(beside);
    c.make();
    // runCommand is called directly because tool() starts the built binary, not this copy. Opening
    // a FIFO to read normally waits for a writer, so this case also needs the program to recognise
    // the FIFO before it blocks on it.
    RunResult run = runCommand({program, "Regulus", "2026-04-26", "-o", "-"}, {},
                               {.directory = dir.path(), .environment = {{"SE_EPHE_PATH", ""}}});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match just at the start, so a result of 0 means "begins with".
    // With -o - the elements go to standard output, and their title comes first.
    EXPECT_EQ(run.out.rfind("Ocultacao de Regulus", 0), 0u);
    // The message is searched for, not compared whole, because with -o - standard error also
    // carries the summary. What follows "lido de" depends on where the next catalogue is found.
    EXPECT_NE(run.err.find("ocultacoes-elementos: aviso: catálogo de estrelas " + beside +
                           " ignorado: " + c.said + "; lido de "),
              std::string::npos)
        << run.err;
  }
}

TEST(Command, WritesTheElementsOfAMissToo) {
  // Aldebaran is out of the Moon's reach in 2026 only by a few degrees: the
  // elements say so, and the interactive program will.
  ScratchFolder dir("elementos");
  // A miss still ends with status 0 and writes its file. The conjunction found is that of 24
  // February, the nearest to the 1 March typed, and the file name follows it.
  RunResult run = tool(dir, {"--json", "Aldebaran", "2026-03-01"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["faixa"], "sem_ocultacao");
  // In Earth radii from the shadow axis to the Earth's centre. The Earth takes up 1 and the Moon's
  // shadow about 0.2725 (L0), so beyond about 1.2725 the shadow misses the globe; 1.3 lies just
  // outside that.
  EXPECT_GT(j["distancia_minima_raios"].get<double>(), 1.3);
  EXPECT_EQ(j["arquivo"], "ALDEBARAN-2026-02-24.DAT");
  EXPECT_EQ(readBack(dir.file("ALDEBARAN-2026-02-24.DAT")).T0, 20);
}

TEST(Command, FindsTheEventNearestTheDateOrInstant) {
  // A date alone stands for its noon; the event is the conjunction nearest
  // to the instant within half a sidereal month.
  struct Case {
    const char* instant;
    const char* file;
    double T0;
  };
  // Half a sidereal month is about 13.7 days. 5 May at 12 h is about 9.4 days after the April
  // conjunction and 15 April at 12 h UT (09:00-03:00) about 10.6 days before it, so both find it.
  // Noon of 12 May is about 16.4 days after, too far, and the one of 23 May is found instead.
  for (const Case& c : std::vector<Case>{{"2026-04-26", "REGULUS-2026-04-26.DAT", 1},
                                         {"2026-04-26T01:27", "REGULUS-2026-04-26.DAT", 1},
                                         {"2026-05-05T12:00:00Z", "REGULUS-2026-04-26.DAT", 1},
                                         {"2026-04-15T09:00-03:00", "REGULUS-2026-04-26.DAT", 1},
                                         {"2026-05-12", "REGULUS-2026-05-23.DAT", 7}}) {
    // A new folder for each case: several of them write the same file name, and the tool refuses
    // to overwrite. It also lets entries() expect exactly one name.
    ScratchFolder dir("elementos");
    RunResult run = tool(dir, {"regulus", c.instant});
    ASSERT_EQ(run.status, 0) << c.instant << run.err;
    ASSERT_EQ(entries(dir), std::vector<std::string>{c.file}) << c.instant;
    EXPECT_EQ(readBack(dir.file(c.file)).T0, c.T0) << c.instant;
  }
}

// Near the ends of the files the half month searched runs past them: the
// conjunction inside them is still found.
TEST(Command, FindsConjunctionsNearTheEndsOfTheFiles) {
  // The first date is the one typed and the second that of the conjunction expected. From 31
  // December 2399, half a sidereal month ahead reaches into 2400, while the conjunction wanted
  // lies twelve days back.
  for (const auto& [typed, found] : std::vector<std::pair<std::string, std::string>>{
           {"2399-12-31", "2399-12-19"}, {"1800-01-15", "1800-01-13"}}) {
    ScratchFolder dir("elementos");
    RunResult run = tool(dir, {"Regulus", typed, "-o", "-"});
    ASSERT_EQ(run.status, 0) << typed << run.err;
    // The date found is read from the title, so no file has to be written or named here.
    EXPECT_EQ(run.out.rfind("Ocultacao de Regulus (alpha Leo) " + found, 0), 0u) << run.out;
  }
}

TEST(Command, TakesAStarByItsCoordinates) {
  ScratchFolder dir("elementos");
  // This run gives the catalogue's elements for the same event, against which the typed
  // coordinates are measured below.
  ASSERT_EQ(tool(dir, {"Regulus", "2026-04-26"}).status, 0);
  RunResult run = tool(
      dir, {"--ra", "10:08:22.31099", "--dec", "+11:58:01.9516", "--pm-ra", "-248.73", "--pm-dec",
            "5.59", "--paralaxe", "41.13", "--vr", "5.9", "--nome", "HIP 49669", "2026-04-26"});
  ASSERT_EQ(run.status, 0) << run.err;
  // --nome is just a label: the line ends right after it, with none of the other designations that
  // the summary gives for a catalogue star.
  EXPECT_NE(run.out.find("Estrela:           HIP 49669\n"), std::string::npos) << run.out;
  ElementSet catalogue = readBack(dir.file("REGULUS-2026-04-26.DAT"));
  ElementSet typed = readBack(dir.file("HIP49669-2026-04-26.DAT"));
  EXPECT_EQ(typed.title, "Ocultacao de HIP 49669 2026-04-26");
  // Pointers to members let one loop compare the same coefficient in both sets. The typed data
  // repeat the catalogue's position, motion, parallax and radial velocity, so the two fits should
  // agree almost to the last digits.
  for (auto field :
       {&ElementSet::x0, &ElementSet::x1, &ElementSet::x2, &ElementSet::y0, &ElementSet::y1,
        &ElementSet::y2, &ElementSet::d0, &ElementSet::d1, &ElementSet::mu0, &ElementSet::mu1}) {
    EXPECT_NEAR(typed.*field, catalogue.*field, 1e-11);
  }
  // A plain number is degrees: 10:08:22.31099 h = 152.09296245833°.
  RunResult degrees = tool(
      dir, {"--ra", "152.09296245833", "--dec", "+11:58:01.9516", "--pm-ra", "-248.73", "--pm-dec",
            "5.59", "--paralaxe", "41.13", "--vr", "5.9", "-o", "deg.dat", "2026-04-26"});
  ASSERT_EQ(degrees.status, 0) << degrees.err;
  // The degrees were typed to eleven decimals, which moves the star by about 3e-12 degree from the
  // sexagesimal value. The tolerance is far wider than that.
  for (auto field : {&ElementSet::x0, &ElementSet::y0, &ElementSet::d0, &ElementSet::mu0}) {
    EXPECT_NEAR(readBack(dir.file("deg.dat")).*field, typed.*field, 1e-9);
  }
  // Without motion the star stands elsewhere by decades of proper motion.
  RunResult still =
      tool(dir, {"--ra", "10.1395308h", "--dec", "11.967209", "-o", "still.dat", "2026-04-26"});
  ASSERT_EQ(still.status, 0) << still.err;
  // The position typed is the same to about a millionth of a degree (10.1395308 h is 152.092962°),
  // but without proper motion. Over the 26 years from J2000 Regulus moves some 6.5 arcseconds, so
  // x0 must differ.
  EXPECT_NE(readBack(dir.file("still.dat")).x0, catalogue.x0);
  // With no --nome the title falls back to the word "Estrela".
  EXPECT_EQ(readBack(dir.file("still.dat")).title, "Ocultacao de Estrela 2026-04-26");
}

TEST(Command, RefusesToOverwriteUnlessTold) {
  ScratchFolder dir("elementos");
  {
    // The inner block closes the stream, and so flushes it, before the tool runs and before the
    // file is read back below.
    std::ofstream keep(dir.file("REGULUS-2026-04-26.DAT"));
    keep << "mine\n";
  }
  RunResult run = tool(dir, {"Regulus", "2026-04-26"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ocultacoes-elementos: REGULUS-2026-04-26.DAT já existe; use --sobrescrever\n");
  // The refusal must leave the user's own content untouched, not merely return an error.
  EXPECT_EQ(readText(dir.file("REGULUS-2026-04-26.DAT")), "mine\n");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"REGULUS-2026-04-26.DAT"});  // no temporary left
  run = tool(dir, {"Regulus", "2026-04-26", "--sobrescrever"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readBack(dir.file("REGULUS-2026-04-26.DAT")).T0, 1);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"REGULUS-2026-04-26.DAT"});
}

TEST(Command, WritesWhereTold) {
  ScratchFolder dir("elementos");
  fs::create_directory(dir.file("sub"));
  // The path is taken relative to the scratch folder, and the subfolder is created beforehand.
  RunResult run = tool(dir, {"Antares", "2027-02-28", "-o", "sub/antares.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Arquivo:           sub/antares.dat\n"), std::string::npos) << run.out;
  EXPECT_EQ(readBack(dir.file("sub/antares.dat")).T0, 7);
  // To standard output: the file there, the summary on standard error.
  run = tool(dir, {"Antares", "2027-02-28", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Byte for byte the file written by the run before, so nothing of the summary may slip into
  // standard output.
  EXPECT_EQ(run.out, readText(dir.file("sub/antares.dat")));
  EXPECT_NE(run.err.find("Arquivo:           -\n"), std::string::npos) << run.err;
}

TEST(Command, StopsWhenTheEphemerisFilesAreMissing) {
  ScratchFolder dir("elementos");
  // A second folder, apart from the working one, so that `dir` can later be checked for stray
  // output files.
  ScratchFolder empty("elementos");
  // One message serves both runs: it names the folder searched, whether that came from the option
  // or from the environment variable.
  std::string expected = "ocultacoes-elementos: arquivos de efemérides não encontrados em " +
                         empty.path() + " (instale o pacote swe-basic-data)\n";
  RunResult run = tool(dir, {"Regulus", "2026-04-26", "--efemerides", empty.path()});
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
  ScratchFolder ephemeris("elementos-efemerides-1800-2399");
  // With just the 1800 to 2399 files in this folder, the year 2600 is sure to be out of range. The
  // default folder might hold files for later centuries, and that case would then succeed.
  std::string basic = ocultacoes::testing::folderWithOnly(ephemeris, OCULTACOES_EPHE_DIR,
                                                          {"semo_18.se1", "sepl_18.se1"});
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* error;  // the first line of standard error
  };
  // Status 1 goes with a well-formed command that cannot be carried out: an unknown star, an
  // unreadable instant, a date out of range. Status 2 goes with wrong usage: a bad option value,
  // options that clash or lack their partner, impossible star data.
  const std::vector<Case> cases{
      {{"Regulsu", "2026-04-26"},
       1,
       "ocultacoes-elementos: estrela desconhecida no catálogo: \"Regulsu\"; nomes mais próximos: "
       "Regulus,"},
      {{"Regulus", "2026-13-01"}, 1, "ocultacoes-elementos: instante inválido: \"2026-13-01\""},
      {{"Regulus", "ontem"}, 1, "ocultacoes-elementos: instante inválido: \"ontem\""},
      {{"Sirius", "2026-04-26"}, 1, "ocultacoes-elementos: estrela desconhecida no catálogo"},
      {{"Regulus", "2600-01-01", "--efemerides", basic},
       1,
       "ocultacoes-elementos: instante fora do intervalo"},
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
      {{"--estrela", "X", "Regulus", "2026-04-26"},
       2,
       "ocultacoes-elementos: --pm-ra, --pm-dec, --paralaxe, --vr e --estrela exigem --ra e --dec"},
      {{"--nome", "X", "Regulus", "2026-04-26"},
       2,
       "ocultacoes-elementos: --pm-ra, --pm-dec, --paralaxe, --vr e --estrela exigem --ra e --dec"},
      {{"--json", "-o", "-", "Regulus", "2026-04-26"}, 2, "ocultacoes-elementos: --json e -o -"},
      {{"--desconhecida", "Regulus", "2026-04-26"}, 2, "ocultacoes-elementos: opção desconhecida"},
      {{"--ra", "10:08", "--dec", "10", "--paralaxe", "-1e6", "2026-04-26"},
       2,
       "ocultacoes-elementos: dados de estrela impossíveis: paralaxe negativa"},
      {{"--ra", "10:08", "--dec", "10", "--paralaxe", "1e9", "2026-04-26"},
       2,
       "ocultacoes-elementos: dados de estrela impossíveis: paralaxe de 1e+09 mas"},
      {{"--ra", "10:08", "--dec", "10", "--vr", "1e6", "2026-04-26"},
       2,
       "ocultacoes-elementos: dados de estrela impossíveis: velocidade radial de 1e+06 km/s"},
      {{"--ra", "10:08", "--dec", "10", "--pm-ra", "1e308", "2026-04-26"},
       2,
       "ocultacoes-elementos: dados de estrela impossíveis: movimento próprio de 1e+308 mas/ano"},
      {{"--ra", "10:08", "--dec", "10", "--estrela", std::string(300, 'x'), "2026-04-26"},
       2,
       "ocultacoes-elementos: --estrela longo demais: 300 bytes, até 230 cabem"},
  };
  for (const Case& c : cases) {
    // A new folder each time, so the check for an empty listing speaks of this case alone.
    ScratchFolder dir("elementos");
    RunResult run = tool(dir, c.arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    // A match at the start, not of the whole text, so a case may give just the opening of the
    // message. The one without arguments asks for no more than the program's name.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << shown << "\n" << run.err;
    // Usage errors must also point to --help. For status 1 the hint is not checked.
    if (c.status == 2) {
      EXPECT_NE(run.err.find("Use --help"), std::string::npos) << shown;
    }
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_TRUE(entries(dir).empty()) << shown;
  }
}

TEST(Command, HelpsInPortugueseAndGivesItsVersion) {
  ScratchFolder dir("elementos");
  RunResult help = tool(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // These words are looked for anywhere in the help, so its wording and layout can change while
  // the options and terms stay listed.
  for (const char* text : {"--efemerides", "SE_EPHE_PATH", "--sobrescrever", "--delta-t",
                           "--formato", "--ra", "--paralaxe", "LESTE", "ISO 8601", "ESTRELA"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  RunResult version = tool(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("ocultacoes-elementos ") + OCULTACOES_VERSION + "\n");
}

TEST(Parts, DefaultFileNames) {
  struct Case {
    // The name is used first: capitals, with spaces and other characters dropped. In "Açu" the ç
    // is two UTF-8 bytes, neither of them an ASCII letter, so "AU" remains.
    const char* name;
    // Stands in when the name is empty, with the Greek letter spelled out: "alLeo" becomes
    // ALPHALEO. If neither gives a usable character, as with a name of two quotation marks, the
    // file is called ESTRELA.
    const char* designation;
    companion::CalendarDate day;
    const char* file;
  };
  // One name per star and day: the two Aselli of one night used to share
  // ASE27APR.DAT. Upper case letters, digits and "-" only: what the
  // interactive program opens when the name is typed in any case.
  for (const Case& c : std::vector<Case>{
           {"Regulus", "alLeo", {2026, 11, 3}, "REGULUS-2026-11-03.DAT"},
           {"Asellus Australis", "deCnc", {2027, 4, 15}, "ASELLUSAUSTRALIS-2027-04-15.DAT"},
           {"Asellus Borealis", "gaCnc", {2027, 4, 15}, "ASELLUSBOREALIS-2027-04-15.DAT"},
           {"HIP 49669", "", {2030, 1, 1}, "HIP49669-2030-01-01.DAT"},
           {"", "alLeo", {2100, 12, 31}, "ALPHALEO-2100-12-31.DAT"},
           {"9 Tau", "", {2026, 2, 1}, "9TAU-2026-02-01.DAT"},
           {"Açu", "", {2026, 2, 1}, "AU-2026-02-01.DAT"},
           {"\"\"", "", {2026, 2, 1}, "ESTRELA-2026-02-01.DAT"}}) {
    ephemeris::StarRecord s;
    s.name = c.name;
    s.designation = c.designation;
    // Calls the function directly, without starting the program, so stars and days can be tried
    // that need no catalogue entry or real event.
    EXPECT_EQ(defaultFileName(s, c.day), c.file) << c.name;
  }
}

}  // namespace
}  // namespace ocultacoes::elementos::testing
