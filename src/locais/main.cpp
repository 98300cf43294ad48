// ocultacoes-locais: the local circumstances of an occultation for every
// site of a table, one output row per site, as CSV, JSON or a text table.

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <string>

#include "companion/cli.hpp"
#include "companion/event_input.hpp"
#include "companion/output_file.hpp"
#include "companion/progress.hpp"
#include "companion/sites_csv.hpp"
#include "ephemeris/limb_data.hpp"
#include "locais/site_limb.hpp"
#include "locais/site_result.hpp"
#include "locais/site_writers.hpp"
#include "sky/calendar.hpp"

int main(int argc, char** argv) {
  using namespace ocultacoes;
  auto app = companion::makeApp(
      "ocultacoes-locais",
      "Calcula as circunstâncias locais de uma ocultação para cada local de uma tabela\n"
      "(SITES.csv: linha de cabeçalho com nome, latitude, longitude e, opcionais, altitude em\n"
      "metros e fuso, em qualquer ordem; ou, sem cabeçalho, nome, latitude, longitude, altitude),\n"
      "uma linha de saída por local: resultado, m, imersão, máximo e emersão (TU, AP, AV,\n"
      "altitude aparente) e a duração. Coordenadas em graus decimais ou graus minutos\n"
      "segundos com hemisfério ('23 33 0 S', '46°38'W'); longitudes positivas a LESTE.\n"
      "Uma linha ruim é informada na saída de erros com seu número; as outras seguem, e o\n"
      "estado de saída é 1. TU em ISO 8601 quando a data é conhecida (--data, ou a data do\n"
      "título: AAAA-MM-DD ou 2027 FEV 28); senão em horas desde 0 h TU do dia de T0, nas\n"
      "mesmas colunas *_ut.\n\n"
      "Exemplos:\n"
      "  ocultacoes-locais examples/ANT27FEB.DAT equipe.csv --data 2027-02-28\n"
      "  ocultacoes-locais ELEMENTOS.DAT locais.csv --formato json -o circunstancias.json");
  std::string elementsPath;
  std::string sitesPath;
  std::string outputPath = "-";
  std::string format;
  std::string date;
  double minAltitude = 0;
  bool overwrite = false;
  bool quiet = false;
  app.add_option("ELEMENTOS.DAT", elementsPath, "Arquivo de elementos da ocultação")->required();
  app.add_option("SITES.csv", sitesPath, "Tabela de locais ('-': entrada padrão)")->required();
  app.add_option("-o,--saida", outputPath, "Arquivo de saída ('-': saída padrão; padrão: -)");
  app.add_option("--formato", format,
                 "csv, json ou tabela (padrão: pela extensão de --saida, .csv, .json ou .txt;\n"
                 "senão csv; outra extensão é recusada)")
      ->check(CLI::IsMember({"csv", "json", "tabela"}));
  app.add_option(
         "--alt-min", minAltitude,
         "Altitude aparente mínima da estrela, graus (padrão: 0): abaixo dela o contato é marcado")
      ->check(companion::finiteRange(-5.0, 90.0));
  app.add_option("--data", date, "Dia AAAA-MM-DD de cujas 0 h TU contam T0 e as horas");
  app.add_flag("--sobrescrever", overwrite, "Substitui o arquivo de saída se já existir");
  app.add_flag("--silencioso", quiet, "Sem barra de progresso");
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  return companion::runCommand([&] {
    format = companion::outputFormat(
        format, outputPath, {{"csv", {".csv"}}, {"json", {".json"}}, {"tabela", {".txt"}}});
    companion::EventInput event = companion::readEventInput(elementsPath, date);
    companion::SitesCsvReader reader = companion::SitesCsvReader::open(sitesPath);
    companion::OutputTarget out = companion::OutputTarget::open(outputPath, overwrite);
    locais::SiteFormat kind = format == "json"     ? locais::SiteFormat::Json
                              : format == "tabela" ? locais::SiteFormat::Table
                                                   : locais::SiteFormat::Csv;
    auto writer = locais::makeSiteWriter(kind, out.stream(), event.day, event.title);
    // No bar when the rows themselves go to the terminal: they would land on its line.
    const bool rowsOnTerminal = out.isStandardOutput() && ::isatty(STDOUT_FILENO) == 1;
    companion::Progress progress("locais", !quiet && !rowsOnTerminal);
    // With the date, the real limb at each contact: the Moon from the
    // ephemeris, the heights of the limb zone, both loaded once.
    struct Limb {
      explicit Limb(double jd) : grid(ephemeris::builtInLimbGrid()), dayJd(jd) {}
      ephemeris::Ephemeris eph;
      const sky::LimbGrid& grid;
      double dayJd;
    };
    std::optional<Limb> limb;
    if (event.day) {
      limb.emplace(sky::julianDay(*event.day));
    }
    writer->header();
    std::size_t bad = 0;
    std::size_t done = 0;
    while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
      if (!row->site) {
        ++bad;
        progress.clear();
        std::cerr << "ocultacoes-locais: " << (sitesPath == "-" ? "(entrada)" : sitesPath) << ":"
                  << row->line << ": " << row->error << "\n";
        continue;
      }
      locais::SiteResult result =
          locais::computeSiteResult(event.elements, *row->site, minAltitude);
      writer->row(result, limb ? locais::siteLimb(limb->eph, limb->grid, event.elements,
                                                  limb->dayJd, result)
                               : locais::SiteLimb{});
      if (++done % 4096 == 0) {
        progress.update(done, 0, "locais");
      }
    }
    progress.finish();
    writer->finish();
    out.commit();
    return bad > 0 ? 1 : 0;
  });
}
