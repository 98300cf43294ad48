// ocultacoes-eventos: the lunar occultations of catalogue stars seen from one
// or many sites over a span of time.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/iso_time.hpp"
#include "companion/output_file.hpp"
#include "companion/progress.hpp"
#include "companion/sites_csv.hpp"
#include "companion/time_zone.hpp"
#include "eventos/catalogue_csv.hpp"
#include "eventos/event_filter.hpp"
#include "eventos/event_writers.hpp"
#include "eventos/eventos_run.hpp"
#include "eventos/html_page.hpp"

namespace {

using namespace ocultacoes;
using namespace ocultacoes::eventos;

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

std::vector<companion::GeoSite> readSites(const std::string& path) {
  std::ifstream in = companion::openInputFile(path);
  companion::SitesCsvReader reader(in, path);
  std::vector<companion::GeoSite> sites;
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
    if (!row->site) {
      throw companion::Failure(path + ", linha " + std::to_string(row->line) + ": " + row->error);
    }
    sites.push_back(std::move(*row->site));
  }
  if (in.bad()) {
    throw companion::Failure("erro ao ler o arquivo de locais " + path);
  }
  if (sites.empty()) {
    throw companion::Failure(path + ": nenhum local no arquivo");
  }
  return sites;
}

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
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    // Seconds since 1970-01-01T00:00:00Z, up to the last second of 9999:
    // the DTSTAMP of the calendar has four digits of year.
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(epoch, &end, 10);
    if (end == epoch || *end != '\0' || errno == ERANGE || value < 0 || value > 253402300799LL) {
      throw companion::Failure(std::string("SOURCE_DATE_EPOCH: \"") + epoch +
                               "\" não é um instante de 1970 a 9999 em segundos desde 1970-01-01");
    }
    now = static_cast<std::time_t>(value);
  }
  return 2440587.5 + static_cast<double>(now) / 86400;
}

int run(int argc, const char* const* argv) {
  auto app = companion::makeApp("ocultacoes-eventos", kDescription);
  std::string localText;
  std::string localName;
  std::string sitesPath;
  std::string fromText;
  std::string toText;
  std::optional<double> magMax;
  std::string cataloguePath;
  double altMin = 0;
  std::optional<double> sunMax;
  double aperture = kDefaultApertureMm;
  bool every = false;
  double marginMin = 0;
  std::string zone;
  std::string format;  // empty: from the output name, else the table
  std::string outputPath = "-";
  bool overwrite = false;
  std::string elementsFolder;
  std::string ephemerisFolder;
  std::optional<double> deltaT;
  bool quiet = false;
  int tasks = 1;
  std::string field = "normal";
  bool nightPage = false;
  bool byMonth = false;
  bool planets = false;
  bool planetsOnly = false;
  std::string bodiesText;

  auto* local = app.add_option("--local", localText,
                               "O local: \"latitude,longitude[,altitude m]\", graus decimais ou "
                               "g m s com N/S e E/W (longitude positiva a leste)")
                    ->type_name("LOCAL");
  app.add_option("--nome", localName, "Nome do local de --local (no calendário e na tabela)")
      ->type_name("NOME")
      ->needs(local);
  auto* many = app.add_option("--locais", sitesPath,
                              "Arquivo CSV de locais (cabeçalho nome,latitude,longitude[,altitude]"
                              "[,fuso]; o formato de ocultacoes-locais)")
                   ->type_name("ARQUIVO");
  local->excludes(many);
  app.add_option("--de", fromText, "Início do intervalo, TU (AAAA-MM-DD[THH:MM[:SS]])")
      ->type_name("DATA")
      ->required();
  app.add_option("--ate", toText, "Fim do intervalo (excluído), TU")->type_name("DATA")->required();
  app.add_option(
         "--mag-max", magMax,
         "Magnitude máxima das estrelas (padrão: 4.5 no catálogo embutido, que vai até 10.5; "
         "sem limite num catálogo do usuário)")
      ->check(companion::finiteNumber());
  app.add_option("--catalogo", cataloguePath,
                 "Catálogo CSV do usuário: nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude "
                 "(ICRS; ar em graus, 152.09, ou horas h:m:s ou com h, 10:08:22 ou 10.14h;\n"
                 "mas/ano, mas, km/s)")
      ->type_name("ARQUIVO");
  app.add_option("--alt-min", altMin,
                 "Altura aparente (com refração) mínima da estrela num dos contatos, graus "
                 "(padrão 0)")
      ->check(companion::finiteRange(-90.0, 90.0));
  app.add_option("--sol-max", sunMax,
                 "Altura máxima do Sol nesse contato, graus (padrão: sem limite)")
      ->check(companion::finiteRange(-90.0, 90.0));
  app.add_option("--abertura", aperture,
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
  app.add_option("--formato", format,
                 "tabela, csv, json, ics ou html (padrão: pela extensão de --saida, .txt, .csv,\n"
                 ".json, .ics ou .html; senão tabela; outra extensão é recusada)")
      ->check(CLI::IsMember({"tabela", "csv", "json", "ics", "html"}));
  app.add_option("-o,--saida", outputPath, "Arquivo de saída (padrão: saída padrão)")
      ->type_name("ARQUIVO");
  app.add_flag("--sobrescrever", overwrite, "Substitui arquivos que já existem");
  std::optional<int> alarm;
  app.add_option("--alarme", alarm,
                 "Com ics: um alarme MIN minutos antes de cada imersão (padrão: nenhum)")
      ->type_name("MIN")
      ->check(CLI::Range(0, 10080));
  app.add_option("--elementos", elementsFolder,
                 "Pasta onde gravar o arquivo de elementos de cada ocultação mostrada")
      ->type_name("PASTA");
  app.add_option("--efemerides", ephemerisFolder,
                 "Pasta dos arquivos de efemérides (vence SE_EPHE_PATH; padrão: a do pacote)")
      ->type_name("PASTA");
  app.add_option("--delta-t", deltaT,
                 "TT - TU em segundos para todo o intervalo (padrão: a tabela do IERS, mantida "
                 "em 69.20 s após 2022)")
      ->check(companion::finiteRange(-86400.0, 86400.0))
      ->type_name("SEGUNDOS");
  app.add_option("--campo", field,
                 "Com html: a Lua dos desenhos como a ocular a mostra: normal (como no céu),\n"
                 "espelhado (refrator ou SCT com diagonal) ou invertido (newtoniano)")
      ->check(CLI::IsMember({"normal", "espelhado", "invertido"}));
  app.add_flag(
      "--noturno", nightPage,
      "Com html: página escura, vermelho sobre preto, para a ocular (a impressão não muda)");
  app.add_flag("--por-mes", byMonth,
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
  allBodies->excludes(someBodies);
  app.add_flag("--so-planetas", planetsOnly,
               "Só os planetas e asteroides (os de --corpos, senão todos), sem estrelas");
  companion::addTasksOption(app, tasks);
  app.add_flag("--silencioso", quiet, "Sem barra de progresso");

  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  format = companion::outputFormat(format, outputPath,
                                   {{"tabela", {".txt"}},
                                    {"csv", {".csv"}},
                                    {"json", {".json"}},
                                    {"ics", {".ics"}},
                                    {"html", {".html", ".htm"}}});
  if (localText.empty() && sitesPath.empty()) {
    std::cerr << "ocultacoes-eventos: falta o local: use --local ou --locais\n"
                 "Use --help para mais informações.\n";
    return companion::kExitUsage;
  }

  RunOptions options;
  options.fromJdUt = parseInstant(fromText, "--de");
  options.toJdUt = parseInstant(toText, "--ate");
  if (!(options.fromJdUt < options.toJdUt)) {
    throw companion::Failure("o intervalo está invertido ou vazio: --de " + fromText +
                             " não é anterior a --ate " + toText);
  }
  if (!zone.empty()) {
    std::string error;
    options.timeZone = companion::TimeZone::parse(zone, &error);
    if (!options.timeZone) {
      throw companion::Failure("--fuso: " + error, companion::kExitUsage);
    }
  }
  if (!localText.empty()) {
    companion::SiteParse parsed = companion::parseSiteText(localText);
    if (!parsed.site) {
      throw companion::Failure("--local: " + parsed.error, companion::kExitUsage);
    }
    companion::requireUtf8Name("--nome", localName);
    parsed.site->name = localName;
    options.sites.push_back(*parsed.site);
  } else {
    options.sites = readSites(sitesPath);
    options.sitesSource = sitesPath;
  }
  if (!cataloguePath.empty()) {
    std::ifstream in = companion::openInputFile(cataloguePath);
    options.userCatalogue = readCatalogueCsv(in, cataloguePath);
    options.catalogueSource = cataloguePath;
  }
  options.magnitudeLimit = magMax;
  options.filter = {altMin, sunMax, every ? std::nullopt : std::optional<double>(marginMin)};
  options.apertureMm = aperture;
  options.ephemerisFolder = ephemerisFolder;
  options.deltaTSeconds = deltaT;
  options.stampJdUt = stampJulianDay();
  options.alarmMinutes = alarm;
  options.tasks = tasks;
  if (!bodiesText.empty()) {
    for (std::size_t from = 0; from <= bodiesText.size();) {
      std::size_t comma = std::min(bodiesText.find(',', from), bodiesText.size());
      std::string name = bodiesText.substr(from, comma - from);
      const ephemeris::BodyRecord* body = ephemeris::findBody(name);
      if (body == nullptr) {
        std::string known;
        for (const ephemeris::BodyRecord& b : ephemeris::kBodies) {
          known += (known.empty() ? "" : ", ") + std::string(b.name);
        }
        throw companion::Failure("--corpos: corpo desconhecido \"" + name + "\" (" + known + ")",
                                 companion::kExitUsage);
      }
      if (std::find(options.bodies.begin(), options.bodies.end(), body) == options.bodies.end()) {
        options.bodies.push_back(body);
      }
      from = comma + 1;
    }
  } else if (planets || planetsOnly) {
    for (const ephemeris::BodyRecord& b : ephemeris::kBodies) options.bodies.push_back(&b);
  }
  options.bodiesOnly = planetsOnly;

  // Open the output before the work, so that a refused file costs nothing;
  // it is renamed into place only once everything is written.
  companion::OutputTarget out = companion::OutputTarget::open(outputPath, overwrite);
  if (!elementsFolder.empty()) {
    checkElementFolder(elementsFolder);
  }

  PageStyle pageStyle{field == "espelhado"   ? FieldView::Mirrored
                      : field == "invertido" ? FieldView::Inverted
                                             : FieldView::Sky,
                      nightPage, out.isStandardOutput() ? std::string() : outputPath, byMonth,
                      overwrite};
  std::unique_ptr<EventWriter> writer = format == "tabela"
                                            ? tableWriter(out.stream(), options.tasks)
                                        : format == "csv"  ? csvWriter(out.stream())
                                        : format == "json" ? jsonWriter(out.stream())
                                        : format == "html" ? htmlWriter(out.stream(), pageStyle)
                                                           : icsWriter(out.stream());
  // The events are written as they are found: on a terminal's standard
  // output they show the progress themselves, and a bar would cut into them.
  const bool eventsOnScreen = out.isStandardOutput() && ::isatty(STDOUT_FILENO) == 1;
  companion::Progress progress("ocultacoes-eventos", !quiet && !eventsOnScreen);
  RunOutcome outcome = runSearch(
      options,
      [&](std::size_t done, std::size_t total, const std::string& unit) {
        progress.update(done, total, unit);
      },
      *writer);
  progress.finish();

  if (!elementsFolder.empty()) {
    writeElementFiles(outcome, elementsFolder, overwrite);
  }
  out.commit();
  if (format == "csv" || format == "ics" || format == "html") {
    if (!quiet) {
      std::cerr << summaryLine(outcome.context) << "\n";
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return companion::runCommand([&] { return run(argc, argv); });
}
