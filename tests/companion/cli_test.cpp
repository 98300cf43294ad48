// The Portuguese command line: help, version, usage errors and failures.

#include "companion/cli.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "companion/json_number.hpp"
#include "companion/progress.hpp"

namespace ocultacoes::companion {
namespace {

// Runs the command-line layer in-process on string streams and compares exit statuses and
// Portuguese texts exactly. `parse` builds a fresh sample command for one list of arguments and
// hands back the status and both streams, which the help, version and usage tests read. Tests that
// need other positionals or a failing output stream call `makeApp` and `parseArguments`
// themselves. The remaining tests cover what surrounds parsing: `runCommand` turning exceptions
// into a message and a status, `Progress` drawing on a terminal, and `roundTo`.
struct Parsed {
  int status;
  std::string out, err;
};

/// A command shaped like the companion commands, parsed from `arguments`.
Parsed parse(std::vector<std::string> arguments) {
  // The app keeps references to the variables bound below, so they must all be alive when
  // `parseArguments` writes to them. Their values are dropped on return: only the status and the
  // two texts are tested.
  auto app = makeApp("ocultacoes-teste", "Calcula algo de teste.");
  std::string elements;
  double step = 0.1;
  int count = 1;
  std::vector<double> pair;
  bool quiet = false;
  std::string format = "csv";
  app.add_option("ELEMENTOS", elements, "Arquivo de elementos")->required();
  // No check is attached here, so "abc" fails in the conversion and reads "valor inválido para
  // --passo: abc". Options with `finiteRange` or `finiteNumber` refuse the same text with the
  // check's own words, "valor abc não é um número".
  app.add_option("--passo", step, "Passo em graus de longitude (positivas a LESTE)");
  app.add_option("--contagem", count, "Número de linhas");
  app.add_option("--par", pair, "Dois números")->expected(2);
  app.add_option("--formato", format, "Formato da saída")->check(CLI::IsMember({"csv", "json"}));
  app.add_flag("--silencioso", quiet, "Sem barra de progresso");
  std::string output;
  app.add_option("--saida", output, "Arquivo de saída");
  std::string sites;
  double minimum = 0;
  app.add_option("--sitios", sites, "Tabela de locais")->check(CLI::ExistingFile);
  // The check also supplies the type shown in the help, "NÚMERO de -5 a 90", so changing these
  // bounds changes the help test and the error cases too.
  app.add_option("--alt-min", minimum, "Altitude mínima")->check(finiteRange(-5.0, 90.0));
  double magnitude = 0;
  app.add_option("--mag", magnitude, "Magnitude")->check(finiteNumber());
  int tasks = 1;
  // Adds `--tarefas`, whose limits of 1 to 256 come from the function itself and not from this
  // sample command.
  addTasksOption(app, tasks);
  std::ostringstream out, err;
  const int status = parseArguments(app, std::move(arguments), out, err);
  return {status, out.str(), err.str()};
}

TEST(Cli, HelpIsPortuguese) {
  const Parsed help = parse({"--help"});
  EXPECT_EQ(help.status, kExitHelp);
  EXPECT_TRUE(help.err.empty());
  for (const char* expected :
       {"Calcula algo de teste.", "Uso: ocultacoes-teste [OPÇÕES] ELEMENTOS",
        "Argumentos:", "Opções:", "Mostra esta ajuda e sai", "Mostra a versão e sai", "NÚMERO",
        "INTEIRO", "TEXTO", "(obrigatório)", "positivas a LESTE", "NÚMERO de -5 a 90", "ARQUIVO"}) {
    EXPECT_NE(help.out.find(expected), std::string::npos) << expected << "\n" << help.out;
  }
  // The spaces and line breaks inside some words matter: "TEXT" alone would be found in "TEXTO",
  // and " INT" in " INTEIRO".
  for (const char* english : {"Usage", "OPTIONS", "Options", "Positionals", "REQUIRED",
                              "Print this", "Display", "TEXT ", "FLOAT", " INT ", " INT\n"}) {
    EXPECT_EQ(help.out.find(english), std::string::npos) << english << "\n" << help.out;
  }
  // "Ú" is two bytes in UTF-8 but one column on the screen. The 16 columns of "  --passo NÚMERO"
  // need 14 spaces to reach column 30; padding counted in bytes would leave only 13.
  EXPECT_NE(help.out.find("  --passo NÚMERO              Passo"),
            std::string::npos);  // aligned as shown
  // `rfind` with position 0 can match only at the start, so this checks that the description comes
  // first, with one blank line before the usage.
  EXPECT_EQ(help.out.rfind("Calcula algo de teste.\n\nUso: ", 0), 0u) << help.out;
  EXPECT_EQ(parse({"-h"}).out, help.out);
}

TEST(Cli, UsageLineShowsPositionalsOfManyValuesPlainly) {
  auto app = makeApp("ocultacoes-teste", "Calcula algo de teste.");
  std::vector<std::string> some, many;
  app.add_option("ALGUNS", some, "Um ou dois")->expected(1, 2);
  app.add_option("MUITOS", many, "Quantos vierem")->required();
  std::ostringstream out, err;
  EXPECT_EQ(parseArguments(app, {"--help"}, out, err), kExitHelp);
  // ALGUNS is optional and stands in brackets, MUITOS is required and stands bare; the dots mark
  // that both accept more than one value.
  EXPECT_NE(out.str().find("Uso: ocultacoes-teste [OPÇÕES] [ALGUNS...] MUITOS...\n"),
            std::string::npos)
      << out.str();
}

TEST(Cli, HelpOrVersionThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    auto app = makeApp("ocultacoes-teste", "Calcula algo de teste.");
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);  // as a full disk leaves it
    // A failed write must win over `kExitHelp`, or a script would take a truncated help for a
    // complete one. The message goes to `err`, which still works.
    EXPECT_EQ(parseArguments(app, {option}, out, err), 1);
    EXPECT_EQ(err.str(), "ocultacoes-teste: erro ao escrever na saída padrão\n");
  }
}

TEST(Cli, VersionNamesTheCommand) {
  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, kExitHelp);
  EXPECT_EQ(version.out, std::string("ocultacoes-teste ") + OCULTACOES_VERSION + "\n");
  EXPECT_EQ(parse({"-V"}).out, version.out);
}

TEST(Cli, UsageErrorsArePortugueseWithStatusTwo) {
  // `message` is only the part that varies; the loop adds the command's name before it and the
  // hint about `--help` after it, so the whole error text is compared.
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"E.DAT", "--nada"}, "opção desconhecida: --nada"},
      // A typo of an option taking a value: named, with the option meant,
      // not "unexpected arguments" for it and its value.
      {{"E.DAT", "--pasos", "-0.5"}, "opção desconhecida: --pasos (quis dizer --passo?)"},
      {{"--slienciso", "E.DAT"}, "opção desconhecida: --slienciso (quis dizer --silencioso?)"},
      {{"E.DAT", "--fromato=csv"}, "opção desconhecida: --fromato (quis dizer --formato?)"},
      {{"E.DAT", "--saídas", "x"}, "opção desconhecida: --saídas (quis dizer --saida?)"},
      {{"E.DAT", "extra"}, "argumento inesperado: extra"},
      {{"E.DAT", "--passo"}, "--passo: falta o valor"},
      {{"E.DAT", "--passo", "abc"}, "valor inválido para --passo: abc"},
      {{"E.DAT", "--contagem", "1.5"}, "valor inválido para --contagem: 1.5"},
      {{"E.DAT", "--par", "1"}, "--par: esperados pelo menos 2 valores, recebidos 1"},
      {{"E.DAT", "--formato", "xml"}, "--formato: xml não é um dos valores aceitos {csv,json}"},
      {{}, "falta o argumento obrigatório ELEMENTOS"},
      {{"E.DAT", "--sitios", "/nao/existe.csv"},
       "--sitios: arquivo não encontrado: /nao/existe.csv"},
      {{"E.DAT", "--alt-min", "95"}, "--alt-min: valor 95 fora do intervalo de -5 a 90"},
      // Every comparison with NaN is false: a range alone would let it by.
      {{"E.DAT", "--alt-min", "nan"}, "--alt-min: valor nan não é um número finito"},
      {{"E.DAT", "--alt-min", "-NaN"}, "--alt-min: valor -NaN não é um número finito"},
      {{"E.DAT", "--alt-min", "inf"}, "--alt-min: valor inf não é um número finito"},
      {{"E.DAT", "--alt-min", "abc"}, "--alt-min: valor abc não é um número"},
      {{"E.DAT", "--tarefas", "abc"}, "--tarefas: valor abc não é um número"},
      {{"E.DAT", "--tarefas", "0"}, "--tarefas: valor 0 fora do intervalo de 1 a 256"},
      {{"E.DAT", "--mag", "nan"}, "--mag: valor nan não é um número finito"},
      {{"E.DAT", "--silencioso=talvez"}, "valor inválido para --silencioso: talvez"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Parsed parsed = parse(c.arguments);
    EXPECT_EQ(parsed.status, 2);
    // Usage errors leave standard output empty, so a redirected result never receives the message.
    EXPECT_TRUE(parsed.out.empty());
    EXPECT_EQ(parsed.err, std::string("ocultacoes-teste: ") + c.message +
                              "\nUse --help para mais informações.\n");
  }
  EXPECT_EQ(parse({"E.DAT", "--passo", "0.5"}).status, 0);
  // The accented spellings are the same options.
  EXPECT_EQ(parse({"E.DAT", "--saída", "x.csv"}).status, 0);
  EXPECT_EQ(parse({"--saída=x.csv", "E.DAT"}).status, 0);
  // After "--" nothing is an option.
  EXPECT_EQ(parse({"--", "--nada"}).status, 0);
  // A value that begins with a minus sign must not be taken for an option. The -5 is also the
  // lower bound itself, which the range includes.
  EXPECT_EQ(parse({"E.DAT", "--alt-min", "-5", "--mag", "-1.5e0"}).status, 0);
}

TEST(Cli, RunCommandReportsFailures) {
  std::ostringstream err;
  EXPECT_EQ(runCommand(
                "ocultacoes-teste", [] { return 0; }, err),
            0);
  // A `Failure` brings its own status, here 3; another standard exception, as in the next case,
  // ends with 1.
  EXPECT_EQ(runCommand(
                "ocultacoes-teste", []() -> int { throw Failure("arquivo ruim", 3); }, err),
            3);
  EXPECT_EQ(runCommand(
                "ocultacoes-teste", []() -> int { throw std::runtime_error("outro"); }, err),
            1);
  // The body that returned 0 wrote nothing, so only the two failures appear, one line each.
  EXPECT_EQ(err.str(), "ocultacoes-teste: arquivo ruim\nocultacoes-teste: outro\n");
  // A message quoting a table from someone else reaches the terminal with
  // its escapes made harmless; its own line breaks stay.
  std::ostringstream quoted;
  runCommand(
      "ocultacoes-teste",
      []() -> int {
        // ESC (1b) and BEL (07) each become one "?". The bytes c2 9b are a single control
        // character in UTF-8, U+009B, which some terminals obey like ESC [, and they also become
        // one "?". What followed the escapes, such as "[2J", stays as plain text.
        throw Failure("t.csv, linha 3 (N\x1b[2J\x1b]0;T\x07): fuso \"\xc2\x9b\"\nUse");
      },
      quoted);
  EXPECT_EQ(quoted.str(), "ocultacoes-teste: t.csv, linha 3 (N?[2J?]0;T?): fuso \"?\"\nUse\n");
}

TEST(Cli, RunCommandNamesTheCommandTheBodyMade) {
  // The body names the command (makeApp) after runCommand has begun: the
  // message carries that name whole, however long it is.
  std::ostringstream err;
  // This form of `runCommand` takes no stream, so its message is caught by lending `std::cerr` the
  // buffer of `err`.
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  int status = runCommand([]() -> int {
    auto app = makeApp("ocultacoes-um-nome-bem-mais-comprido", "Teste.");
    // The throw destroys `app` before the message is written, so the name must have been kept
    // somewhere that outlives it.
    throw Failure("falhou");
  });
  // The old buffer must return before `err` goes out of scope, or `std::cerr` would keep pointing
  // at a destroyed one.
  std::cerr.rdbuf(saved);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "ocultacoes-um-nome-bem-mais-comprido: falhou\n");
}

TEST(Progress, DrawsOnlyOnATerminalWhenEnabled) {
  // The streams are declared outside the block because the bars write to them until they are
  // destroyed; the texts are read only after the block has ended.
  std::ostringstream off, quiet, on;
  {
    // The second argument enables the bar and the last says whether the stream is a terminal. Each
    // of the first two bars has just one of them false, which must be enough to keep it silent.
    Progress notTerminal("Locais", true, off, false);
    notTerminal.update(5, 10, "local");
    Progress disabled("Locais", false, quiet, true);
    disabled.update(5, 10, "local");
    Progress drawn("Locais", true, on, true);
    // 767 of 20000 is 3.8 %, shown as 3 %: the percentage is cut, not rounded.
    drawn.update(767, 20000, "local");
  }
  EXPECT_TRUE(off.str().empty());
  EXPECT_TRUE(quiet.str().empty());
  // The percentage is of the count shown beside it (it said "51 %" here).
  EXPECT_NE(on.str().find("]   3% local 767 de 20000"), std::string::npos) << on.str();
  EXPECT_EQ(on.str().substr(on.str().size() - 4), "\r\x1b[K");  // the line cleared at the end
}

TEST(Progress, WithoutATotalOnlyTheCount) {
  std::ostringstream on;
  {
    Progress drawn("locais", true, on, true);
    // A total of 0 means that it is unknown: no bar, no percentage and no "de", so nothing is
    // divided by it.
    drawn.update(4096, 0, "locais");
  }
  // The 20 characters run from the carriage return to the ESC that starts the next control
  // sequence, which proves that nothing else stands between the count and it.
  EXPECT_EQ(on.str().substr(0, 20), "\rlocais 4096 locais\x1b");
}

TEST(RoundTo, GivesTheNearestDoubleOfTheDecimal) {
  EXPECT_EQ(roundTo(-46.633308999999, 6), -46.633309);
  // The sum is 0.30000000000000004 as a double. The comparison is exact on purpose: the result
  // must be the very double that the literal 0.3 gives.
  EXPECT_EQ(roundTo(0.1 + 0.2, 6), 0.3);
  // A half goes away from zero; rounding to even would give 2.
  EXPECT_EQ(roundTo(2.5, 0), 3);
  EXPECT_EQ(roundTo(-1e-9, 6), 0.0);
  // Minus zero equals zero, so the line above cannot tell them apart; the sign would show as "-0"
  // when printed.
  EXPECT_FALSE(std::signbit(roundTo(-1e-9, 6)));
  EXPECT_EQ(roundTo(1e300, 6), 1e300);
  // NaN is unequal even to itself, so it needs `isnan` instead of an equality.
  EXPECT_TRUE(std::isnan(roundTo(NAN, 3)));
}

}  // namespace
}  // namespace ocultacoes::companion
