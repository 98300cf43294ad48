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
#include "ephemeris/delta_t.hpp"
namespace {
#include "ephemeris/delta_t.hpp"
const char* const kDescription =
#include "ephemeris/delta_t.hpp"
    "Procura as ocultações de estrelas pela Lua vistas de um ou de muitos locais num\n"
#include "ephemeris/delta_t.hpp"
    "intervalo de tempo e lista cada contato (imersão e emersão, TU ISO 8601) com os\n"
#include "ephemeris/delta_t.hpp"
    "ângulos no limbo (AP, AV, ângulo ao corno AC, ao eixo AA), a libração, as alturas\n"
#include "ephemeris/delta_t.hpp"
    "(aparentes) da estrela e da Lua, o azimute da Lua, a altura do Sol, os coeficientes\n"
#include "ephemeris/delta_t.hpp"
    "A e B, o limbo real (a altura do relevo lunar no contato e o TU corrigido por ela),\n"
#include "ephemeris/delta_t.hpp"
    "e cada ocultação com a elongação, a fase, m, a duração e o limite mais próximo.\n"
#include "ephemeris/delta_t.hpp"
    "Longitudes em graus decimais ou g m s com letra de hemisfério, POSITIVAS A LESTE.\n\n"
#include "ephemeris/delta_t.hpp"
    "Exemplos:\n"
#include "ephemeris/delta_t.hpp"
    "  ocultacoes-eventos --local \"-23.55,-46.63,760\" --de 2027-01-01 --ate 2028-01-01\n"
#include "ephemeris/delta_t.hpp"
    "  ocultacoes-eventos --locais equipe.csv --de 2027-01-01 --ate 2028-01-01 --formato json\n"
#include "ephemeris/delta_t.hpp"
    "  ocultacoes-eventos --local \"38 43 20 N, 9 8 21 W, 50\" --de 2027-06-01 --ate 2027-09-01 "
#include "ephemeris/delta_t.hpp"
    "\\\n"
#include "ephemeris/delta_t.hpp"
    "      --mag-max 3 --sol-max -6 --formato ics -o ocultacoes.ics";
#include "ephemeris/delta_t.hpp"
std::vector<companion::GeoSite> readSites(const std::string& path) {
#include "ephemeris/delta_t.hpp"
  std::ifstream in = companion::openInputFile(path);
#include "ephemeris/delta_t.hpp"
  companion::SitesCsvReader reader(in, path);
#include "ephemeris/delta_t.hpp"
  std::vector<companion::GeoSite> sites;
#include "ephemeris/delta_t.hpp"
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
#include "ephemeris/delta_t.hpp"
    if (!row->site) {
#include "ephemeris/delta_t.hpp"
      throw companion::Failure(companion::lineMessage(path, row->line, row->error));
#include "ephemeris/delta_t.hpp"
    }
#include "ephemeris/delta_t.hpp"
    sites.push_back(std::move(*row->site));
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  if (in.bad()) {
#include "ephemeris/delta_t.hpp"
    throw companion::Failure("erro ao ler o arquivo de locais " + path);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  if (sites.empty()) {
#include "ephemeris/delta_t.hpp"
    throw companion::Failure(path + ": nenhum local no arquivo");
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  return sites;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
double parseInstant(const std::string& text, const char* option) {
#include "ephemeris/delta_t.hpp"
  std::optional<double> jd = companion::parseIsoInstant(text);
#include "ephemeris/delta_t.hpp"
  if (!jd) {
#include "ephemeris/delta_t.hpp"
    throw companion::Failure(std::string(option) + ": data inválida \"" + text +
#include "ephemeris/delta_t.hpp"
                                 "\" (use AAAA-MM-DD ou AAAA-MM-DDTHH:MM, TU)",
#include "ephemeris/delta_t.hpp"
                             companion::kExitUsage);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  return *jd;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
/// When the run is made (DTSTAMP): SOURCE_DATE_EPOCH when set, for
#include "ephemeris/delta_t.hpp"
/// reproducible files, otherwise the clock.
#include "ephemeris/delta_t.hpp"
double stampJulianDay() {
#include "ephemeris/delta_t.hpp"
  std::time_t now = std::time(nullptr);
#include "ephemeris/delta_t.hpp"
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
#include "ephemeris/delta_t.hpp"
    // Seconds since 1970-01-01T00:00:00Z, up to the last second of 9999:
#include "ephemeris/delta_t.hpp"
    // the DTSTAMP of the calendar has four digits of year.
#include "ephemeris/delta_t.hpp"
    char* end = nullptr;
#include "ephemeris/delta_t.hpp"
    errno = 0;
#include "ephemeris/delta_t.hpp"
    long long value = std::strtoll(epoch, &end, 10);
#include "ephemeris/delta_t.hpp"
    if (end == epoch || *end != '\0' || errno == ERANGE || value < 0 || value > 253402300799LL) {
#include "ephemeris/delta_t.hpp"
      throw companion::Failure(std::string("SOURCE_DATE_EPOCH: \"") + epoch +
#include "ephemeris/delta_t.hpp"
                               "\" não é um instante de 1970 a 9999 em segundos desde 1970-01-01");
#include "ephemeris/delta_t.hpp"
    }
#include "ephemeris/delta_t.hpp"
    now = static_cast<std::time_t>(value);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  return 2440587.5 + static_cast<double>(now) / 86400;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
/// The bodies of --corpos (each once, in the order given), else all of them
#include "ephemeris/delta_t.hpp"
/// when `all` (--planetas, --so-planetas), else none.
#include "ephemeris/delta_t.hpp"
std::vector<const ephemeris::BodyRecord*> bodiesOf(const std::string& text, bool all) {
#include "ephemeris/delta_t.hpp"
  std::vector<const ephemeris::BodyRecord*> bodies;
#include "ephemeris/delta_t.hpp"
  if (!text.empty()) {
#include "ephemeris/delta_t.hpp"
    for (std::size_t from = 0; from <= text.size();) {
#include "ephemeris/delta_t.hpp"
      std::size_t comma = std::min(text.find(',', from), text.size());
#include "ephemeris/delta_t.hpp"
      std::string name = text.substr(from, comma - from);
#include "ephemeris/delta_t.hpp"
      const ephemeris::BodyRecord* body = ephemeris::findBody(name);
#include "ephemeris/delta_t.hpp"
      if (body == nullptr) {
#include "ephemeris/delta_t.hpp"
        std::string known;
#include "ephemeris/delta_t.hpp"
        for (const ephemeris::BodyRecord& b : ephemeris::kBodies) {
#include "ephemeris/delta_t.hpp"
          known += (known.empty() ? "" : ", ") + std::string(b.name);
#include "ephemeris/delta_t.hpp"
        }
#include "ephemeris/delta_t.hpp"
        throw companion::Failure("--corpos: corpo desconhecido \"" + name + "\" (" + known + ")",
#include "ephemeris/delta_t.hpp"
                                 companion::kExitUsage);
#include "ephemeris/delta_t.hpp"
      }
#include "ephemeris/delta_t.hpp"
      if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) {
#include "ephemeris/delta_t.hpp"
        bodies.push_back(body);
#include "ephemeris/delta_t.hpp"
      }
#include "ephemeris/delta_t.hpp"
      from = comma + 1;
#include "ephemeris/delta_t.hpp"
    }
#include "ephemeris/delta_t.hpp"
  } else if (all) {
#include "ephemeris/delta_t.hpp"
    for (const ephemeris::BodyRecord& b : ephemeris::kBodies) {
#include "ephemeris/delta_t.hpp"
      bodies.push_back(&b);
#include "ephemeris/delta_t.hpp"
    }
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  return bodies;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
}  // namespace
#include "ephemeris/delta_t.hpp"
const std::vector<EventFormat>& eventFormats() {
#include "ephemeris/delta_t.hpp"
  static const std::vector<EventFormat> formats = {
#include "ephemeris/delta_t.hpp"
      {{"tabela", {".txt"}},
#include "ephemeris/delta_t.hpp"
       [](std::ostream& out, const RunOptions& o, const PageStyle&) {
#include "ephemeris/delta_t.hpp"
         return tableWriter(out, o.tasks);
#include "ephemeris/delta_t.hpp"
       },
#include "ephemeris/delta_t.hpp"
       false},
#include "ephemeris/delta_t.hpp"
      {{"csv", {".csv"}},
#include "ephemeris/delta_t.hpp"
       [](std::ostream& out, const RunOptions&, const PageStyle&) { return csvWriter(out); },
#include "ephemeris/delta_t.hpp"
       true},
#include "ephemeris/delta_t.hpp"
      {{"json", {".json"}},
#include "ephemeris/delta_t.hpp"
       [](std::ostream& out, const RunOptions&, const PageStyle&) { return jsonWriter(out); },
#include "ephemeris/delta_t.hpp"
       false},
#include "ephemeris/delta_t.hpp"
      {{"ics", {".ics"}},
#include "ephemeris/delta_t.hpp"
       [](std::ostream& out, const RunOptions&, const PageStyle&) { return icsWriter(out); },
#include "ephemeris/delta_t.hpp"
       true},
#include "ephemeris/delta_t.hpp"
      {{"html", {".html", ".htm"}},
#include "ephemeris/delta_t.hpp"
       [](std::ostream& out, const RunOptions&, const PageStyle& page) {
#include "ephemeris/delta_t.hpp"
         return htmlWriter(out, page);
#include "ephemeris/delta_t.hpp"
       },
#include "ephemeris/delta_t.hpp"
       true},
#include "ephemeris/delta_t.hpp"
  };
#include "ephemeris/delta_t.hpp"
  return formats;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv) {
#include "ephemeris/delta_t.hpp"
  auto app = companion::makeApp("ocultacoes-eventos", kDescription);
#include "ephemeris/delta_t.hpp"
  CommandOptions options;
#include "ephemeris/delta_t.hpp"
  RunOptions& search = options.search;
#include "ephemeris/delta_t.hpp"
  std::string localText;
#include "ephemeris/delta_t.hpp"
  std::string localName;
#include "ephemeris/delta_t.hpp"
  std::string fromText;
#include "ephemeris/delta_t.hpp"
  std::string toText;
#include "ephemeris/delta_t.hpp"
  std::string zone;
#include "ephemeris/delta_t.hpp"
  std::string format;  // empty: from the output name, else the first format
#include "ephemeris/delta_t.hpp"
  std::string field = "normal";
#include "ephemeris/delta_t.hpp"
  bool planets = false;
#include "ephemeris/delta_t.hpp"
  bool planetsOnly = false;
#include "ephemeris/delta_t.hpp"
  std::string bodiesText;
#include "ephemeris/delta_t.hpp"
  bool every = false;
#include "ephemeris/delta_t.hpp"
  double marginMin = 0;
#include "ephemeris/delta_t.hpp"
  auto* local = app.add_option("--local", localText,
#include "ephemeris/delta_t.hpp"
                               "O local: \"latitude,longitude[,altitude m]\", graus decimais ou "
#include "ephemeris/delta_t.hpp"
                               "g m s com N/S e E/W (longitude positiva a leste)")
#include "ephemeris/delta_t.hpp"
                    ->type_name("LOCAL");
#include "ephemeris/delta_t.hpp"
  app.add_option("--nome", localName, "Nome do local de --local (no calendário e na tabela)")
#include "ephemeris/delta_t.hpp"
      ->type_name("NOME")
#include "ephemeris/delta_t.hpp"
      ->needs(local);
#include "ephemeris/delta_t.hpp"
  auto* many = app.add_option("--locais", options.sitesPath,
#include "ephemeris/delta_t.hpp"
                              "Arquivo CSV de locais (cabeçalho nome,latitude,longitude[,altitude]"
#include "ephemeris/delta_t.hpp"
                              "[,fuso]; o formato de ocultacoes-locais)")
#include "ephemeris/delta_t.hpp"
                   ->type_name("ARQUIVO");
#include "ephemeris/delta_t.hpp"
  local->excludes(many);
#include "ephemeris/delta_t.hpp"
  app.add_option("--de", fromText, "Início do intervalo, TU (AAAA-MM-DD[THH:MM[:SS]])")
#include "ephemeris/delta_t.hpp"
      ->type_name("DATA")
#include "ephemeris/delta_t.hpp"
      ->required();
#include "ephemeris/delta_t.hpp"
  app.add_option("--ate", toText, "Fim do intervalo (excluído), TU")->type_name("DATA")->required();
#include "ephemeris/delta_t.hpp"
  app.add_option("--mag-max", search.magnitudeLimit,
#include "ephemeris/delta_t.hpp"
                 fmt::format("Magnitude máxima das estrelas (padrão: {:g} no catálogo embutido, "
#include "ephemeris/delta_t.hpp"
                             "que vai até 10.5; sem limite num catálogo do usuário)",
#include "ephemeris/delta_t.hpp"
                             kBuiltInMagnitudeLimit))
#include "ephemeris/delta_t.hpp"
      ->check(companion::finiteNumber());
#include "ephemeris/delta_t.hpp"
  app.add_option("--catalogo", options.cataloguePath,
#include "ephemeris/delta_t.hpp"
                 "Catálogo CSV do usuário: nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude "
#include "ephemeris/delta_t.hpp"
                 "(ICRS; ar em graus, 152.09, ou horas h:m:s ou com h, 10:08:22 ou 10.14h;\n"
#include "ephemeris/delta_t.hpp"
                 "mas/ano, mas, km/s)")
#include "ephemeris/delta_t.hpp"
      ->type_name("ARQUIVO");
#include "ephemeris/delta_t.hpp"
  app.add_option("--alt-min", search.filter.minStarAltitude,
#include "ephemeris/delta_t.hpp"
                 fmt::format("Altura aparente (com refração) mínima da estrela num dos contatos, "
#include "ephemeris/delta_t.hpp"
                             "graus (padrão {:g})",
#include "ephemeris/delta_t.hpp"
                             search.filter.minStarAltitude))
#include "ephemeris/delta_t.hpp"
      ->check(companion::altitudeRange());
#include "ephemeris/delta_t.hpp"
  app.add_option("--sol-max", search.filter.maxSunAltitude,
#include "ephemeris/delta_t.hpp"
                 "Altura máxima do Sol nesse contato, graus (padrão: sem limite)")
#include "ephemeris/delta_t.hpp"
      ->check(companion::finiteRange(-90.0, 90.0));
#include "ephemeris/delta_t.hpp"
  app.add_option("--abertura", search.apertureMm,
#include "ephemeris/delta_t.hpp"
                 "Abertura do telescópio, mm, para a estimativa de visibilidade de cada contato "
#include "ephemeris/delta_t.hpp"
                 "(padrão 200)")
#include "ephemeris/delta_t.hpp"
      ->type_name("MM")
#include "ephemeris/delta_t.hpp"
      ->check(companion::finiteRange(1.0, 10000.0));
#include "ephemeris/delta_t.hpp"
  auto* all = app.add_flag("--todas", every,
#include "ephemeris/delta_t.hpp"
                           "Todas as ocultações, também as que o telescópio não mostra (a folga "
#include "ephemeris/delta_t.hpp"
                           "de cada contato é dada)");
#include "ephemeris/delta_t.hpp"
  app.add_option("--folga-min", marginMin,
#include "ephemeris/delta_t.hpp"
                 "Folga mínima (mag. limite - V) num contato para mostrar a ocultação, "
#include "ephemeris/delta_t.hpp"
                 "magnitudes (padrão 0)")
#include "ephemeris/delta_t.hpp"
      ->type_name("MAG")
#include "ephemeris/delta_t.hpp"
      ->check(companion::finiteRange(-30.0, 30.0))
#include "ephemeris/delta_t.hpp"
      ->excludes(all);
#include "ephemeris/delta_t.hpp"
  app.add_option("--fuso", zone,
#include "ephemeris/delta_t.hpp"
                 "Fuso da hora local (além do TU): um nome com horário de verão, como\n"
#include "ephemeris/delta_t.hpp"
                 "America/Sao_Paulo ou Europe/Lisbon, ou ±HH:MM; a coluna fuso de --locais\n"
#include "ephemeris/delta_t.hpp"
                 "vence para o seu local")
#include "ephemeris/delta_t.hpp"
      ->type_name("FUSO");
#include "ephemeris/delta_t.hpp"
  companion::addFormatOption(app, format, companion::formatsOf(eventFormats()));
#include "ephemeris/delta_t.hpp"
  app.add_option("-o,--saida", options.outputPath, "Arquivo de saída (padrão: saída padrão)")
#include "ephemeris/delta_t.hpp"
      ->type_name("ARQUIVO");
#include "ephemeris/delta_t.hpp"
  app.add_flag("--sobrescrever", options.overwrite, "Substitui arquivos que já existem");
#include "ephemeris/delta_t.hpp"
  app.add_option("--alarme", search.alarmMinutes,
#include "ephemeris/delta_t.hpp"
                 "Com ics: um alarme MIN minutos antes de cada imersão (padrão: nenhum)")
#include "ephemeris/delta_t.hpp"
      ->type_name("MIN")
#include "ephemeris/delta_t.hpp"
      ->check(CLI::Range(0, 10080));
#include "ephemeris/delta_t.hpp"
  app.add_option("--elementos", options.elementsFolder,
#include "ephemeris/delta_t.hpp"
                 "Pasta onde gravar o arquivo de elementos de cada ocultação mostrada")
#include "ephemeris/delta_t.hpp"
      ->type_name("PASTA");
#include "ephemeris/delta_t.hpp"
  app.add_option("--efemerides", search.ephemerisFolder,
#include "ephemeris/delta_t.hpp"
                 "Pasta dos arquivos de efemérides (vence SE_EPHE_PATH; padrão: a do pacote)")
#include "ephemeris/delta_t.hpp"
      ->type_name("PASTA");
#include "ephemeris/delta_t.hpp"
  app.add_option("--delta-t", search.deltaTSeconds,
#include "ephemeris/delta_t.hpp"
                 "TT - TU em segundos para todo o intervalo (padrão: a tabela do IERS, mantida "
#include "ephemeris/delta_t.hpp"
                 "em " +
#include "ephemeris/delta_t.hpp"
                     ephemeris::heldDeltaTText() + " s após 2022)")
#include "ephemeris/delta_t.hpp"
      ->check(companion::finiteRange(-86400.0, 86400.0))
#include "ephemeris/delta_t.hpp"
      ->type_name("SEGUNDOS");
#include "ephemeris/delta_t.hpp"
  app.add_option("--campo", field,
#include "ephemeris/delta_t.hpp"
                 "Com html: a Lua dos desenhos como a ocular a mostra: normal (como no céu),\n"
#include "ephemeris/delta_t.hpp"
                 "espelhado (refrator ou SCT com diagonal) ou invertido (newtoniano)")
#include "ephemeris/delta_t.hpp"
      ->check(CLI::IsMember({"normal", "espelhado", "invertido"}));
#include "ephemeris/delta_t.hpp"
  app.add_flag(
#include "ephemeris/delta_t.hpp"
      "--noturno", options.page.night,
#include "ephemeris/delta_t.hpp"
      "Com html: página escura, vermelho sobre preto, para a ocular (a impressão não muda)");
#include "ephemeris/delta_t.hpp"
  app.add_flag("--por-mes", options.page.byMonth,
#include "ephemeris/delta_t.hpp"
               "Com html e -o: uma página por mês (ARQUIVO-AAAA-MM.html) e um índice em ARQUIVO;\n"
#include "ephemeris/delta_t.hpp"
               "uma página de mais de 4 MB é dividida assim mesmo sem a opção");
#include "ephemeris/delta_t.hpp"
  auto* allBodies = app.add_flag(
#include "ephemeris/delta_t.hpp"
      "--planetas", planets,
#include "ephemeris/delta_t.hpp"
      "Inclui os planetas (Mercúrio a Netuno) e os asteroides Ceres, Palas, Juno e Vesta:\n"
#include "ephemeris/delta_t.hpp"
      "os quatro contatos C1 a C4 do disco");
#include "ephemeris/delta_t.hpp"
  auto* someBodies = app.add_option("--corpos", bodiesText,
#include "ephemeris/delta_t.hpp"
                                    "Só estes planetas ou asteroides, separados por vírgulas\n"
#include "ephemeris/delta_t.hpp"
                                    "(saturno,jupiter,venus,...; com ou sem acentos)")
#include "ephemeris/delta_t.hpp"
                         ->type_name("LISTA");
#include "ephemeris/delta_t.hpp"
  allBodies->excludes(someBodies);
#include "ephemeris/delta_t.hpp"
  app.add_flag("--so-planetas", planetsOnly,
#include "ephemeris/delta_t.hpp"
               "Só os planetas e asteroides (os de --corpos, senão todos), sem estrelas");
#include "ephemeris/delta_t.hpp"
  companion::addTasksOption(app, search.tasks);
#include "ephemeris/delta_t.hpp"
  app.add_flag("--silencioso", options.quiet, "Sem barra de progresso");
#include "ephemeris/delta_t.hpp"
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
#include "ephemeris/delta_t.hpp"
    return *stop;
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  options.format = &companion::chooseFormat(eventFormats(), format, options.outputPath);
#include "ephemeris/delta_t.hpp"
  if (localText.empty() && options.sitesPath.empty()) {
#include "ephemeris/delta_t.hpp"
    std::cerr << "ocultacoes-eventos: falta o local: use --local ou --locais\n"
#include "ephemeris/delta_t.hpp"
              << companion::kUseHelp << "\n";
#include "ephemeris/delta_t.hpp"
    return companion::kExitUsage;
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  search.fromJdUt = parseInstant(fromText, "--de");
#include "ephemeris/delta_t.hpp"
  search.toJdUt = parseInstant(toText, "--ate");
#include "ephemeris/delta_t.hpp"
  if (!(search.fromJdUt < search.toJdUt)) {
#include "ephemeris/delta_t.hpp"
    throw companion::Failure("o intervalo está invertido ou vazio: --de " + fromText +
#include "ephemeris/delta_t.hpp"
                             " não é anterior a --ate " + toText);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  if (!zone.empty()) {
#include "ephemeris/delta_t.hpp"
    std::string error;
#include "ephemeris/delta_t.hpp"
    search.timeZone = companion::TimeZone::parse(zone, &error);
#include "ephemeris/delta_t.hpp"
    if (!search.timeZone) {
#include "ephemeris/delta_t.hpp"
      throw companion::Failure("--fuso: " + error, companion::kExitUsage);
#include "ephemeris/delta_t.hpp"
    }
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  if (!localText.empty()) {
#include "ephemeris/delta_t.hpp"
    companion::SiteParse parsed = companion::parseSiteText(localText);
#include "ephemeris/delta_t.hpp"
    if (!parsed.site) {
#include "ephemeris/delta_t.hpp"
      throw companion::Failure("--local: " + parsed.error, companion::kExitUsage);
#include "ephemeris/delta_t.hpp"
    }
#include "ephemeris/delta_t.hpp"
    companion::requireUtf8Name("--nome", localName);
#include "ephemeris/delta_t.hpp"
    parsed.site->name = localName;
#include "ephemeris/delta_t.hpp"
    search.sites.push_back(*parsed.site);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  search.filter.minMargin = every ? std::nullopt : std::optional<double>(marginMin);
#include "ephemeris/delta_t.hpp"
  search.bodies = bodiesOf(bodiesText, planets || planetsOnly);
#include "ephemeris/delta_t.hpp"
  search.bodiesOnly = planetsOnly;
#include "ephemeris/delta_t.hpp"
  options.page.field = field == "espelhado" ? FieldView::Mirrored
#include "ephemeris/delta_t.hpp"
                       : field == "invertido" ? FieldView::Inverted
#include "ephemeris/delta_t.hpp"
                                              : FieldView::Sky;
#include "ephemeris/delta_t.hpp"
  options.page.overwrite = options.overwrite;
#include "ephemeris/delta_t.hpp"
  return options;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
int run(const CommandOptions& command) {
#include "ephemeris/delta_t.hpp"
  RunOptions options = command.search;
#include "ephemeris/delta_t.hpp"
  if (!command.sitesPath.empty()) {
#include "ephemeris/delta_t.hpp"
    options.sites = readSites(command.sitesPath);
#include "ephemeris/delta_t.hpp"
    options.sitesSource = command.sitesPath;
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  if (!command.cataloguePath.empty()) {
#include "ephemeris/delta_t.hpp"
    std::ifstream in = companion::openInputFile(command.cataloguePath);
#include "ephemeris/delta_t.hpp"
    options.userCatalogue = readCatalogueCsv(in, command.cataloguePath);
#include "ephemeris/delta_t.hpp"
    options.catalogueSource = command.cataloguePath;
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  options.stampJdUt = stampJulianDay();
#include "ephemeris/delta_t.hpp"
  // Open the output before the work, so that a refused file costs nothing;
#include "ephemeris/delta_t.hpp"
  // it is renamed into place only once everything is written.
#include "ephemeris/delta_t.hpp"
  companion::OutputTarget out =
#include "ephemeris/delta_t.hpp"
      companion::OutputTarget::open(command.outputPath, command.overwrite);
#include "ephemeris/delta_t.hpp"
  if (!command.elementsFolder.empty()) {
#include "ephemeris/delta_t.hpp"
    checkElementFolder(command.elementsFolder);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  PageStyle page = command.page;
#include "ephemeris/delta_t.hpp"
  page.outputPath = out.isStandardOutput() ? std::string() : command.outputPath;
#include "ephemeris/delta_t.hpp"
  std::unique_ptr<EventWriter> writer = command.format->makeWriter(out.stream(), options, page);
#include "ephemeris/delta_t.hpp"
  // The events are written as they are found: on a terminal's standard
#include "ephemeris/delta_t.hpp"
  // output they show the progress themselves, and a bar would cut into them.
#include "ephemeris/delta_t.hpp"
  const bool eventsOnScreen = out.isStandardOutput() && ::isatty(STDOUT_FILENO) == 1;
#include "ephemeris/delta_t.hpp"
  companion::Progress progress("ocultacoes-eventos", !command.quiet && !eventsOnScreen);
#include "ephemeris/delta_t.hpp"
  RunOutcome outcome = runSearch(
#include "ephemeris/delta_t.hpp"
      options,
#include "ephemeris/delta_t.hpp"
      [&](std::size_t done, std::size_t total, const std::string& unit) {
#include "ephemeris/delta_t.hpp"
        progress.update(done, total, unit);
#include "ephemeris/delta_t.hpp"
      },
#include "ephemeris/delta_t.hpp"
      *writer);
#include "ephemeris/delta_t.hpp"
  progress.finish();
#include "ephemeris/delta_t.hpp"
  if (!command.elementsFolder.empty()) {
#include "ephemeris/delta_t.hpp"
    writeElementFiles(outcome, command.elementsFolder, command.overwrite);
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  out.commit();
#include "ephemeris/delta_t.hpp"
  if (command.format->summaryOnStandardError && !command.quiet) {
#include "ephemeris/delta_t.hpp"
    std::cerr << summaryLine(outcome.context) << "\n";
#include "ephemeris/delta_t.hpp"
  }
#include "ephemeris/delta_t.hpp"
  return 0;
#include "ephemeris/delta_t.hpp"
}
#include "ephemeris/delta_t.hpp"
}  // namespace ocultacoes::eventos
