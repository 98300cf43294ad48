/*
 * Turns the command line into a checked CommandOptions record and then carries that record out.
 * readOptions binds each option to a variable, parses, and converts the texts that need more than
 * parsing (dates, zone, site, bodies), so a bad value is refused before a search starts. run works
 * on its own copy of the search options, adds what the named files hold, opens the output and
 * hands runSearch a writer that receives the events as they are found. The table in eventFormats
 * links the two halves: readOptions stores a pointer to one of its rows, and run calls that row's
 * makeWriter. The output is committed last, after the search and the element files have succeeded.
 */
#include "eventos/eventos_command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/csv_reader.hpp"
#include "companion/format_table.hpp"
#include "companion/iso_time.hpp"
#include "companion/progress.hpp"
#include "companion/sites_csv.hpp"
#include "companion/time_zone.hpp"
#include "ephemeris/delta_t.hpp"
#include "eventos/catalogue_csv.hpp"
#include "eventos/html_page.hpp"

namespace ocultacoes::eventos {

namespace {

// Given to makeApp as the command's description. The lone escaped backslash near the end prints as
// a shell line continuation, so the third example can be pasted as it stands.
const char* const kDescription =
    "Procura as ocultações de estrelas pela Lua vistas de um ou de muitos locais num\n"
    "intervalo de tempo e lista cada contato (imersão e emersão, TU ISO 8601) com os\n"
    "ângulos no limbo (AP, AV, ângulo ao corno AC, ao eixo AA), a libração, as alturas\n"
    "(aparentes) da estrela e da Lua, o azimute da Lua, a altura do Sol, os coeficientes\n"
    "A e B, o limbo real (a altura do relevo lunar no contato e o TU corrigido por ela),\n"
    "e cada ocultação com a elongação, a fase, m, a duração e o limite mais próximo.\n"
    "Longitudes em graus decimais ou g m s com letra de hemisfério, POSITIVAS A LESTE.\n\n"
    "Exemplos:\n"
    "  ocultacoes-eventos --local \"-23.55,-46.63,760\" --de 2027-01-01 --ate 2028-01-01\n"
    "  ocultacoes-eventos --locais equipe.csv --de 2027-01-01 --ate 2028-01-01 --formato json\n"
    "  ocultacoes-eventos --local \"38 43 20 N, 9 8 21 W, 50\" --de 2027-06-01 --ate 2027-09-01 "
    "\\\n"
    "      --mag-max 3 --sol-max -6 --formato ics -o ocultacoes.ics";

// Reads the whole --locais file into memory, in file order, which becomes the order of the sites
// in the run. The list is complete and not empty when it returns; otherwise it throws.
std::vector<companion::GeoSite> readSites(const std::string& path) {
  std::ifstream in = companion::openInputFile(path);
  companion::SitesCsvReader reader(in, path);
  std::vector<companion::GeoSite> sites;
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
    // A row that cannot be read stops the run, with its line in the message, instead of being
    // skipped: a site silently missing from the results would be hard to notice.
    if (!row->site) {
      throw companion::Failure(companion::lineMessage(path, row->line, row->error));
    }
    sites.push_back(std::move(*row->site));
  }
  // The loop ends when the reader has no more rows, which a read error can also cause; without
  // this test a list cut short would pass for a complete one.
  if (in.bad()) {
    throw companion::Failure("erro ao ler o arquivo de locais " + path);
  }
  // A file with a header and no rows gets here without an error, and a search over no sites would
  // have nothing to report.
  if (sites.empty()) {
    throw companion::Failure(path + ": nenhum local no arquivo");
  }
  return sites;
}

// Julian day (UT) of a date option. `option` is there for the message, so the user sees which of
// --de and --ate was refused; the failure carries the usage status.
double parseInstant(const std::string& text, const char* option) {
  std::optional<double> jd = companion::parseIsoInstant(text);
  if (!jd) {
    throw companion::Failure(std::string(option) + ": data inválida \"" + text +
                                 "\" (use AAAA-MM-DD ou AAAA-MM-DDTHH:MM, TU)",
                             companion::kExitUsage);
  }
  return *jd;
}

/// When the run is made (DTSTAMP): SOURCE_DATE_EPOCH when set, for
/// reproducible files, otherwise the clock.
double stampJulianDay() {
  // The clock gives the default; a valid SOURCE_DATE_EPOCH replaces it below, and an invalid one
  // throws rather than falling back to the clock.
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    // Seconds since 1970-01-01T00:00:00Z, up to the last second of 9999:
    // the DTSTAMP of the calendar has four digits of year.
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE from an
    // earlier call would refuse a good value.
    errno = 0;
    long long value = std::strtoll(epoch, &end, 10);
    // `end == epoch` catches an empty text or one with no digits, and `*end` catches trailing
    // characters: "86400x" stops at the x and is refused, "86400" ends at the terminator and
    // passes.
    if (end == epoch || *end != '\0' || errno == ERANGE || value < 0 || value > 253402300799LL) {
      throw companion::Failure(std::string("SOURCE_DATE_EPOCH: \"") + epoch +
                               "\" não é um instante de 1970 a 9999 em segundos desde 1970-01-01");
    }
    now = static_cast<std::time_t>(value);
  }
  // 2440587.5 is the Julian day of 1970-01-01T00:00 UT; the half is there because Julian days
  // begin at noon. For example, 43200 seconds gives 2440588.0.
  return 2440587.5 + static_cast<double>(now) / 86400;
}

/// The bodies of --corpos (each once, in the order given), else all of them
/// when `all` (--planetas, --so-planetas), else none.
std::vector<const ephemeris::BodyRecord*> bodiesOf(const std::string& text, bool all) {
  std::vector<const ephemeris::BodyRecord*> bodies;
  if (!text.empty()) {
    // `<=` lets the empty piece after a trailing comma be looked up as a name too. With
    // "saturno,jupiter" (15 characters) the first pass takes 0 to 7 and sets `from` to 8; the
    // second takes 8 to 15 and sets it to 16, which ends the loop.
    for (std::size_t from = 0; from <= text.size();) {
      // find returns npos, the largest size_t, when no comma is left; the minimum turns that into
      // the end of the text, so the last name needs no case of its own.
      std::size_t comma = std::min(text.find(',', from), text.size());
      std::string name = text.substr(from, comma - from);
      const ephemeris::BodyRecord* body = ephemeris::findBody(name);
      if (body == nullptr) {
        std::string known;
        for (const ephemeris::BodyRecord& b : ephemeris::kBodies) {
          known += (known.empty() ? "" : ", ") + std::string(b.name);
        }
        throw companion::Failure("--corpos: corpo desconhecido \"" + name + "\" (" + known + ")",
                                 companion::kExitUsage);
      }
      // Records are compared by address, so two spellings that findBody resolves to the same
      // record count once, at the place of the first.
      if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) {
        bodies.push_back(body);
      }
      from = comma + 1;
    }
  } else if (all) {
    // The reference matters: the addresses kept must be those of the entries of kBodies, not of a
    // loop copy that dies with each pass.
    for (const ephemeris::BodyRecord& b : ephemeris::kBodies) {
      bodies.push_back(&b);
    }
  }
  return bodies;
}

}  // namespace

// Built on the first call and kept until the program ends, so the row pointer stored in
// CommandOptions::format stays valid. The makers are lambdas without captures because makeWriter
// is a plain function pointer; whatever a writer needs must come through its arguments.
const std::vector<EventFormat>& eventFormats() {
  static const std::vector<EventFormat> formats = {
      {{"tabela", {".txt"}},
       [](std::ostream& out, const RunOptions& o, const PageStyle&) {
         return tableWriter(out, o.tasks);
       },
       false},
      {{"csv", {".csv"}},
       [](std::ostream& out, const RunOptions&, const PageStyle&) { return csvWriter(out); },
       true},
      {{"json", {".json"}},
       [](std::ostream& out, const RunOptions&, const PageStyle&) { return jsonWriter(out); },
       false},
      {{"ics", {".ics"}},
       [](std::ostream& out, const RunOptions&, const PageStyle&) { return icsWriter(out); },
       true},
      {{"html", {".html", ".htm"}},
       [](std::ostream& out, const RunOptions&, const PageStyle& page) {
         return htmlWriter(out, page);
       },
       true},
  };
  return formats;
}

// Declares the options, parses, then checks and converts in that order. The parser writes straight
// into the bound variables, so those locals must live until parsing is over, and their initial
// values are the defaults of options not given.
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv) {
  auto app = companion::makeApp("ocultacoes-eventos", kDescription);
  CommandOptions options;
  RunOptions& search = options.search;
  std::string localText;
  std::string localName;
  std::string fromText;
  std::string toText;
  std::string zone;
  std::string format;  // empty: from the output name, else the first format
  std::string field = "normal";
  bool planets = false;
  bool planetsOnly = false;
  std::string bodiesText;
  bool every = false;
  double marginMin = 0;

  auto* local = app.add_option("--local", localText,
                               "O local: \"latitude,longitude[,altitude m]\", graus decimais ou "
                               "g m s com N/S e E/W (longitude positiva a leste)")
                    ->type_name("LOCAL");
  app.add_option("--nome", localName, "Nome do local de --local (no calendário e na tabela)")
      ->type_name("NOME")
      ->needs(local);
  auto* many = app.add_option("--locais", options.sitesPath,
                              "Arquivo CSV de locais (cabeçalho nome,latitude,longitude[,altitude]"
                              "[,fuso]; o formato de ocultacoes-locais)")
                   ->type_name("ARQUIVO");
  // Refuses the two together; giving neither gets past the parser and is checked after it.
  local->excludes(many);
  app.add_option("--de", fromText, "Início do intervalo, TU (AAAA-MM-DD[THH:MM[:SS]])")
      ->type_name("DATA")
      ->required();
  app.add_option("--ate", toText, "Fim do intervalo (excluído), TU")->type_name("DATA")->required();
  app.add_option("--mag-max", search.magnitudeLimit,
                 fmt::format("Magnitude máxima das estrelas (padrão: {:g} no catálogo embutido, "
                             "que vai até 10.5; sem limite num catálogo do usuário)",
                             kBuiltInMagnitudeLimit))
      ->check(companion::finiteNumber());
  app.add_option("--catalogo", options.cataloguePath,
                 "Catálogo CSV do usuário: nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude "
                 "(ICRS; ar em graus, 152.09, ou horas h:m:s ou com h, 10:08:22 ou 10.14h;\n"
                 "mas/ano, mas, km/s)")
      ->type_name("ARQUIVO");
  // The default in the help is read from the filter field itself before parsing, so changing the
  // field's initial value changes the help with it.
  app.add_option("--alt-min", search.filter.minStarAltitude,
                 fmt::format("Altura aparente (com refração) mínima da estrela num dos contatos, "
                             "graus (padrão {:g})",
                             search.filter.minStarAltitude))
      ->check(companion::altitudeRange());
  app.add_option("--sol-max", search.filter.maxSunAltitude,
                 "Altura máxima do Sol nesse contato, graus (padrão: sem limite)")
      ->check(companion::finiteRange(-90.0, 90.0));
  app.add_option("--abertura", search.apertureMm,
                 "Abertura do telescópio, mm, para a estimativa de visibilidade de cada contato "
                 "(padrão 200)")
      ->type_name("MM")
      ->check(companion::finiteRange(1.0, 10000.0));
  auto* all = app.add_flag("--todas", every,
                           "Todas as ocultações, também as que o telescópio não mostra (a folga "
                           "de cada contato é dada)");
  app.add_option("--folga-min", marginMin,
                 "Folga mínima (mag. limite - V) num contato para mostrar a ocultação, "
                 "magnitudes (padrão 0)")
      ->type_name("MAG")
      ->check(companion::finiteRange(-30.0, 30.0))
      ->excludes(all);
  app.add_option("--fuso", zone,
                 "Fuso da hora local (além do TU): um nome com horário de verão, como\n"
                 "America/Sao_Paulo ou Europe/Lisbon, ou ±HH:MM; a coluna fuso de --locais\n"
                 "vence para o seu local")
      ->type_name("FUSO");
  companion::addFormatOption(app, format, companion::formatsOf(eventFormats()));
  app.add_option("-o,--saida", options.outputPath, "Arquivo de saída (padrão: saída padrão)")
      ->type_name("ARQUIVO");
  app.add_flag("--sobrescrever", options.overwrite, "Substitui arquivos que já existem");
  // The upper bound, 10080 minutes, is seven days.
  app.add_option("--alarme", search.alarmMinutes,
                 "Com ics: um alarme MIN minutos antes de cada imersão (padrão: nenhum)")
      ->type_name("MIN")
      ->check(CLI::Range(0, 10080));
  app.add_option("--elementos", options.elementsFolder,
                 "Pasta onde gravar o arquivo de elementos de cada ocultação mostrada")
      ->type_name("PASTA");
  app.add_option("--efemerides", search.ephemerisFolder,
                 "Pasta dos arquivos de efemérides (vence SE_EPHE_PATH; padrão: a do pacote)")
      ->type_name("PASTA");
  app.add_option("--delta-t", search.deltaTSeconds,
                 "TT - TU em segundos para todo o intervalo (padrão: a tabela do IERS, mantida "
                 "em " +
                     ephemeris::heldDeltaTText() + " s após 2022)")
      ->check(companion::finiteRange(-86400.0, 86400.0))
      ->type_name("SEGUNDOS");
  app.add_option("--campo", field,
                 "Com html: a Lua dos desenhos como a ocular a mostra: normal (como no céu),\n"
                 "espelhado (refrator ou SCT com diagonal) ou invertido (newtoniano)")
      ->check(CLI::IsMember({"normal", "espelhado", "invertido"}));
  app.add_flag(
      "--noturno", options.page.night,
      "Com html: página escura, vermelho sobre preto, para a ocular (a impressão não muda)");
  app.add_flag("--por-mes", options.page.byMonth,
               "Com html e -o: uma página por mês (ARQUIVO-AAAA-MM.html) e um índice em ARQUIVO;\n"
               "uma página de mais de 4 MB é dividida assim mesmo sem a opção");
  auto* allBodies = app.add_flag(
      "--planetas", planets,
      "Inclui os planetas (Mercúrio a Netuno) e os asteroides Ceres, Palas, Juno e Vesta:\n"
      "os quatro contatos C1 a C4 do disco");
  auto* someBodies = app.add_option("--corpos", bodiesText,
                                    "Só estes planetas ou asteroides, separados por vírgulas\n"
                                    "(saturno,jupiter,venus,...; com ou sem acentos)")
                         ->type_name("LISTA");
  // --so-planetas is left out of this exclusion on purpose: it may go with --corpos, which then
  // names the bodies to search.
  allBodies->excludes(someBodies);
  app.add_flag("--so-planetas", planetsOnly,
               "Só os planetas e asteroides (os de --corpos, senão todos), sem estrelas");
  companion::addTasksOption(app, search.tasks);
  app.add_flag("--silencioso", options.quiet, "Sem barra de progresso");

  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  // Points into the static table of eventFormats, so the record can be copied and returned freely.
  options.format = &companion::chooseFormat(eventFormats(), format, options.outputPath);
  // Reported and returned as a status, like the parser's own usage errors, where the refused
  // values below throw.
  if (localText.empty() && options.sitesPath.empty()) {
    std::cerr << "ocultacoes-eventos: falta o local: use --local ou --locais\n"
              << companion::kUseHelp << "\n";
    return companion::kExitUsage;
  }
  search.fromJdUt = parseInstant(fromText, "--de");
  search.toJdUt = parseInstant(toText, "--ate");
  // The end is excluded, so equal instants make an empty span and are refused along with inverted
  // ones. The negated `<` would also refuse a NaN.
  if (!(search.fromJdUt < search.toJdUt)) {
    throw companion::Failure("o intervalo está invertido ou vazio: --de " + fromText +
                             " não é anterior a --ate " + toText);
  }
  if (!zone.empty()) {
    std::string error;
    search.timeZone = companion::TimeZone::parse(zone, &error);
    if (!search.timeZone) {
      throw companion::Failure("--fuso: " + error, companion::kExitUsage);
    }
  }
  // With --locais this is skipped and search.sites stays empty until run reads the file.
  if (!localText.empty()) {
    companion::SiteParse parsed = companion::parseSiteText(localText);
    if (!parsed.site) {
      throw companion::Failure("--local: " + parsed.error, companion::kExitUsage);
    }
    companion::requireUtf8Name("--nome", localName);
    parsed.site->name = localName;
    search.sites.push_back(*parsed.site);
  }
  // --todas sets no value rather than zero, since zero is itself a limit: a margin of 10.2 - 11.0
  // = -0.8 falls short of it.
  search.filter.minMargin = every ? std::nullopt : std::optional<double>(marginMin);
  // --so-planetas must ask for all bodies when --corpos is absent: with bodiesOnly set runSearch
  // skips the stars, and an empty list would leave nothing to search.
  search.bodies = bodiesOf(bodiesText, planets || planetsOnly);
  search.bodiesOnly = planetsOnly;
  // The parser has already limited the text to three words, so the last branch stands for
  // "normal".
  options.page.field = field == "espelhado"   ? FieldView::Mirrored
                       : field == "invertido" ? FieldView::Inverted
                                              : FieldView::Sky;
  // The page style needs the choice too, because --por-mes makes pages besides the file named by
  // -o.
  options.page.overwrite = options.overwrite;
  return options;
}

// The order of the steps matters: inputs are read and checked first, then the output is opened,
// the search run, the element files written and the output committed. A Failure thrown on the way
// leaves the commit undone.
int run(const CommandOptions& command) {
  RunOptions options = command.search;
  if (!command.sitesPath.empty()) {
    options.sites = readSites(command.sitesPath);
    options.sitesSource = command.sitesPath;
  }
  // Setting userCatalogue also changes the default magnitude limit: without --mag-max,
  // effectiveMagnitudeLimit then returns infinity instead of kBuiltInMagnitudeLimit.
  if (!command.cataloguePath.empty()) {
    std::ifstream in = companion::openInputFile(command.cataloguePath);
    options.userCatalogue = readCatalogueCsv(in, command.cataloguePath);
    options.catalogueSource = command.cataloguePath;
  }
  // Taken before the output is opened, so a malformed SOURCE_DATE_EPOCH fails early; runSearch
  // copies the value into the report's context.
  options.stampJdUt = stampJulianDay();

  // Open the output before the work, so that a refused file costs nothing;
  // it is renamed into place only once everything is written.
  companion::OutputTarget out =
      companion::OutputTarget::open(command.outputPath, command.overwrite);
  // writeElementFiles checks the folder again, but by then the whole search has been done; here a
  // folder that cannot be written stops the run first.
  if (!command.elementsFolder.empty()) {
    checkElementFolder(command.elementsFolder);
  }
  PageStyle page = command.page;
  // An empty path tells the page style that there is no file name from which to derive others.
  page.outputPath = out.isStandardOutput() ? std::string() : command.outputPath;
  // The writer is given the stream of `out`, which is declared earlier and so outlives it.
  std::unique_ptr<EventWriter> writer = command.format->makeWriter(out.stream(), options, page);
  // The events are written as they are found: on a terminal's standard
  // output they show the progress themselves, and a bar would cut into them.
  const bool eventsOnScreen = out.isStandardOutput() && ::isatty(STDOUT_FILENO) == 1;
  companion::Progress progress("ocultacoes-eventos", !command.quiet && !eventsOnScreen);
  RunOutcome outcome = runSearch(
      options,
      [&](std::size_t done, std::size_t total, const std::string& unit) {
        progress.update(done, total, unit);
      },
      *writer);
  progress.finish();

  // Before the commit, so that an element file that already exists or cannot be written throws
  // while the main output is still not in place.
  if (!command.elementsFolder.empty()) {
    writeElementFiles(outcome, command.elementsFolder, command.overwrite);
  }
  out.commit();
  // Printed after the commit, once the output is in place; the counts in the context are final
  // because runSearch has returned.
  if (command.format->summaryOnStandardError && !command.quiet) {
    std::cerr << summaryLine(outcome.context) << "\n";
  }
  return 0;
}

}  // namespace ocultacoes::eventos
