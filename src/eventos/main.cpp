// ocultacoes-eventos: the lunar occultations of catalogue stars seen from one
// or many sites over a span of time.

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "companion/coordinates.hpp"
#include "companion/iso_time.hpp"
#include "companion/output_file.hpp"
#include "companion/progress.hpp"
#include "companion/sites_csv.hpp"
#include "eventos/catalogue_csv.hpp"
#include "eventos/event_filter.hpp"
#include "eventos/event_writers.hpp"
#include "eventos/eventos_run.hpp"

namespace {

using namespace ocultacoes;
using namespace ocultacoes::eventos;

const char* const kDescription =
    "Procura as ocultações de estrelas pela Lua vistas de um ou de muitos locais num\n"
    "intervalo de tempo e lista cada uma com os instantes de imersão e emersão (TU,\n"
    "ISO 8601), o ângulo de posição, as alturas da estrela e do Sol, o limbo (escuro ou\n"
    "brilhante), a fase da Lua, a distância mínima m e a duração.\n"
    "Longitudes em graus decimais ou g m s com letra de hemisfério, POSITIVAS A LESTE.\n\n"
    "Exemplos:\n"
    "  ocultacoes-eventos --local \"-23.55,-46.63,760\" --de 2027-01-01 --ate 2028-01-01\n"
    "  ocultacoes-eventos --locais equipe.csv --de 2027-01-01 --ate 2028-01-01 --formato json\n"
    "  ocultacoes-eventos --local \"38 43 20 N, 9 8 21 W, 50\" --de 2027-06-01 --ate 2027-09-01 "
    "\\\n"
    "      --mag-max 3 --sol-max -6 --formato ics -o ocultacoes.ics";

std::vector<companion::GeoSite> readSites(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw companion::Failure("não foi possível abrir o arquivo de locais " + path);
  }
  companion::SitesCsvReader reader(in);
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
    char* end = nullptr;
    long long value = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == '\0') {
      now = static_cast<std::time_t>(value);
    }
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
  double magMax = 4.5;
  std::string cataloguePath;
  double altMin = 0;
  std::optional<double> sunMax;
  std::string zone;
  std::string format;  // empty: from the output name, else the table
  std::string outputPath = "-";
  bool overwrite = false;
  std::string elementsFolder;
  std::string ephemerisFolder;
  bool quiet = false;
  int tasks = 1;

  auto* local = app.add_option("--local", localText,
                               "O local: \"latitude,longitude[,altitude m]\", graus decimais ou "
                               "g m s com N/S e E/W (longitude positiva a leste)")
                    ->type_name("LOCAL");
  app.add_option("--nome", localName, "Nome do local de --local (no calendário e na tabela)")
      ->type_name("NOME")
      ->needs(local);
  auto* many = app.add_option("--locais", sitesPath,
                              "Arquivo CSV de locais (nome,latitude,longitude,altitude_m com "
                              "cabeçalho; o formato de ocultacoes-locais)")
                   ->type_name("ARQUIVO");
  local->excludes(many);
  app.add_option("--de", fromText, "Início do intervalo, TU (AAAA-MM-DD[THH:MM[:SS]])")
      ->type_name("DATA")
      ->required();
  app.add_option("--ate", toText, "Fim do intervalo (excluído), TU")->type_name("DATA")->required();
  app.add_option("--mag-max", magMax, "Magnitude máxima das estrelas (padrão 4.5)")
      ->check(companion::finiteNumber());
  app.add_option("--catalogo", cataloguePath,
                 "Catálogo CSV do usuário: nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude "
                 "(ICRS; ar em graus ou h:m:s; mas/ano, mas, km/s)")
      ->type_name("ARQUIVO");
  app.add_option("--alt-min", altMin,
                 "Altura verdadeira mínima da estrela num dos contatos, graus (padrão 0)")
      ->check(companion::finiteRange(-90.0, 90.0));
  app.add_option("--sol-max", sunMax,
                 "Altura máxima do Sol nesse contato, graus (padrão: sem limite)")
      ->check(companion::finiteRange(-90.0, 90.0));
  app.add_option("--fuso", zone, "Fuso para a hora local, ±HH:MM (além do TU)")->type_name("FUSO");
  app.add_option("--formato", format,
                 "tabela, csv, json ou ics (padrão: pela extensão de --saida, senão tabela)")
      ->check(CLI::IsMember({"tabela", "csv", "json", "ics"}));
  app.add_option("-o,--saida", outputPath, "Arquivo de saída (padrão: saída padrão)")
      ->type_name("ARQUIVO");
  app.add_flag("--sobrescrever", overwrite, "Substitui arquivos que já existem");
  app.add_option("--elementos", elementsFolder,
                 "Pasta onde gravar o arquivo de elementos de cada ocultação mostrada")
      ->type_name("PASTA");
  app.add_option("--efemerides", ephemerisFolder,
                 "Pasta dos arquivos de efemérides (vence SE_EPHE_PATH; padrão: a do pacote)")
      ->type_name("PASTA");
  companion::addTasksOption(app, tasks);
  app.add_flag("--silencioso", quiet, "Sem barra de progresso");

  int status = companion::parseArguments(app, argc, argv);
  if (status == companion::kExitHelp) {
    return 0;
  }
  if (status != 0) {
    return status;
  }
  if (format.empty()) {
    // As the other commands do: a .csv, .json or .ics output gets that format.
    format = "tabela";
    for (const char* kind : {"csv", "json", "ics"}) {
      if (companion::hasExtension(outputPath, std::string(".") + kind)) {
        format = kind;
      }
    }
  }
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
    options.utcOffsetMinutes = companion::parseUtcOffsetMinutes(zone);
    if (!options.utcOffsetMinutes) {
      throw companion::Failure("--fuso: fuso inválido \"" + zone + "\" (use ±HH:MM)",
                               companion::kExitUsage);
    }
  }
  if (!localText.empty()) {
    companion::SiteParse parsed = companion::parseSiteText(localText);
    if (!parsed.site) {
      throw companion::Failure("--local: " + parsed.error, companion::kExitUsage);
    }
    parsed.site->name = localName;
    options.sites.push_back(*parsed.site);
  } else {
    options.sites = readSites(sitesPath);
    options.sitesSource = sitesPath;
  }
  if (!cataloguePath.empty()) {
    std::ifstream in(cataloguePath, std::ios::binary);
    if (!in) {
      throw companion::Failure("não foi possível abrir o catálogo " + cataloguePath);
    }
    options.userCatalogue = readCatalogueCsv(in, cataloguePath);
    options.catalogueSource = cataloguePath;
  }
  options.magnitudeLimit = magMax;
  options.filter = {altMin, sunMax};
  options.ephemerisFolder = ephemerisFolder;
  options.stampJdUt = stampJulianDay();
  options.tasks = tasks;

  // Open the output before the work, so that a refused file costs nothing;
  // it is renamed into place only once everything is written.
  companion::OutputTarget out = companion::OutputTarget::open(outputPath, overwrite);

  companion::Progress progress("ocultacoes-eventos", 1, !quiet);
  RunOutcome outcome = runSearch(options, [&](double fraction, const std::string& detail) {
    progress.update(fraction, detail);
  });
  progress.finish();

  if (!elementsFolder.empty()) {
    writeElementFiles(outcome, elementsFolder, overwrite);
  }
  if (format == "tabela") {
    writeTable(out.stream(), outcome.shown, outcome.context);
  } else if (format == "csv") {
    writeCsv(out.stream(), outcome.shown, outcome.context);
  } else if (format == "json") {
    writeJson(out.stream(), outcome.shown, outcome.context);
  } else {
    writeIcs(out.stream(), outcome.shown, outcome.context);
  }
  out.commit();
  if (format == "csv" || format == "ics") {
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
