/*
 * Computes the local circumstances of one occultation for each readable site of a table. The
 * command line is first turned into options or an exit status; the run then reads the event, takes
 * the sites one by one, computes each result and passes it to a writer for the chosen format. Rows
 * that cannot be read are reported and skipped. The output is committed only after the last row
 * and the writer's closing step.
 */
#include "locais/locais_command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>

#include "companion/cli.hpp"
#include "companion/csv_reader.hpp"
#include "companion/event_input.hpp"
#include "companion/format_table.hpp"
#include "companion/progress.hpp"
#include "companion/sites_csv.hpp"
#include "ephemeris/body_elements.hpp"
#include "ephemeris/limb_data.hpp"
#include "locais/site_limb.hpp"
#include "locais/site_result.hpp"
#include "sky/calendar.hpp"

namespace ocultacoes::locais {

// The list is built once and lives until the program ends, because the options keep a pointer to
// the chosen format after readOptions has returned.
const std::vector<OutputKind>& siteFormats() {
  static const std::vector<OutputKind> formats = {
      {{"csv", {".csv"}}, SiteFormat::Csv},
      {{"json", {".json"}}, SiteFormat::Json},
      {{"tabela", {".txt"}}, SiteFormat::Table},
  };
  return formats;
}

// Gives the options, or the exit status with which the caller should stop when the parser ends the
// command itself. The parser writes straight into the local options and format, so both have to be
// in place before the arguments are declared.
std::variant<CommandOptions, int> readOptions(int argc, const char* const* argv) {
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
      "mesmas colunas *_ut. Num arquivo de um planeta ou asteroide (o título nomeia o corpo),\n"
      "também os quatro contatos do disco, c1 a c4 (TU, AP, altitude, limbo real), e as\n"
      "durações c1_c2_s e c3_c4_s (segundos de C1 a C2 e de C3 a C4).\n\n"
      "Exemplos:\n"
      "  ocultacoes-locais examples/ANT27FEB.DAT equipe.csv --data 2027-02-28\n"
      "  ocultacoes-locais ELEMENTOS.DAT locais.csv --formato json -o circunstancias.json");
  CommandOptions options;
  std::string format;
  app.add_option("ELEMENTOS.DAT", options.elementsPath, "Arquivo de elementos da ocultação")
      ->required();
  app.add_option("SITES.csv", options.sitesPath, "Tabela de locais ('-': entrada padrão)")
      ->required();
  // The help text takes the default path from the options before parsing has changed them, so it
  // follows the default set in CommandOptions.
  app.add_option("-o,--saida", options.outputPath,
                 "Arquivo de saída ('-': saída padrão; padrão: " + options.outputPath + ")");
  companion::addFormatOption(app, format, companion::formatsOf(siteFormats()));
  app.add_option("--alt-min", options.minAltitudeDeg,
                 fmt::format("Altitude aparente mínima da estrela, graus (padrão: {:g}): abaixo "
                             "dela o contato é marcado",
                             options.minAltitudeDeg))
      ->check(companion::altitudeRange());
  app.add_option("--data", options.date, "Dia AAAA-MM-DD de cujas 0 h TU contam T0 e as horas");
  app.add_flag("--sobrescrever", options.overwrite, "Substitui o arquivo de saída se já existir");
  app.add_flag("--silencioso", options.quiet, "Sem barra de progresso");
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  // Chosen only after parsing, since it needs both the format argument and the final output path.
  options.format = &companion::chooseFormat(siteFormats(), format, options.outputPath);
  return options;
}

// Both inputs are opened before the output, so an exception from either one leaves before the
// output target is touched. The return value is 1 when at least one site row was bad, even though
// the good rows have been written and committed.
int run(const CommandOptions& options) {
  companion::EventInput event = companion::readEventInput(options.elementsPath, options.date);
  companion::SitesCsvReader reader = companion::SitesCsvReader::open(options.sitesPath);
  companion::OutputTarget out =
      companion::OutputTarget::open(options.outputPath, options.overwrite);
  // A planet's or an asteroid's file: the disc's contacts from the outer
  // and inner sets beside the centre's.
  const std::optional<ephemeris::DiscElements> disc =
      ephemeris::discElements(event.title, event.elements);
  // The writer learns here whether the disc's contacts will come, and the loop below passes them
  // for every site in just that case. The two must agree, as the layout is settled before the
  // first row.
  auto writer = makeSiteWriter(options.format->writer, out.stream(), event.day, event.title,
                               disc.has_value());
  // No bar when the rows themselves go to the terminal: they would land on its line.
  const bool rowsOnTerminal = out.isStandardOutput() && ::isatty(STDOUT_FILENO) == 1;
  companion::Progress progress("locais", !options.quiet && !rowsOnTerminal);
  // With the date, the real limb at each contact: the Moon from the
  // ephemeris, the heights of the limb zone, both loaded once.
  struct Limb {
    // The ephemeris is a member and is constructed with the struct, while the grid is held by
    // reference and not copied.
    explicit Limb(double jd) : grid(ephemeris::builtInLimbGrid()), dayJd(jd) {}
    ephemeris::Ephemeris eph;
    const sky::LimbGrid& grid;
    double dayJd;
  };
  // Stays empty when the day is unknown; no ephemeris is then constructed and the rows carry a
  // default SiteLimb.
  std::optional<Limb> limb;
  if (event.day) {
    limb.emplace(sky::julianDay(*event.day));
  }
  // Written before the first read, so a table with no usable site still yields a header.
  writer->header();
  std::size_t bad = 0;
  std::size_t done = 0;
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
    if (!row->site) {
      ++bad;
      // The bar is cleared first so that the message does not land on its line.
      progress.clear();
      std::cerr << "ocultacoes-locais: "
                << companion::lineMessage(reader.label(), row->line, row->error) << "\n";
      continue;
    }
    // The element set is a parameter because the centre, the outer and the inner contacts each
    // need the limb computed with the same set that gave their result.
    auto limbOf = [&limb](const ElementSet& set, const SiteResult& r) {
      return limb ? siteLimb(limb->eph, limb->grid, set, limb->dayJd, r) : SiteLimb{};
    };
    SiteResult result = computeSiteResult(event.elements, *row->site, options.minAltitudeDeg);
    std::optional<BodyContacts> contacts;
    if (disc) {
      // The outer and inner sets are solved as if each were an occultation of its own, with the
      // same site and minimum altitude as the centre.
      SiteResult o = computeSiteResult(disc->outer, *row->site, options.minAltitudeDeg);
      SiteResult i = computeSiteResult(disc->inner, *row->site, options.minAltitudeDeg);
      contacts = BodyContacts{o, i, limbOf(disc->outer, o), limbOf(disc->inner, i)};
    }
    // The pointer leads to a local of this pass, so it holds only during the call; it is null when
    // the event has no disc.
    writer->row(result, limbOf(event.elements, result), contacts ? &*contacts : nullptr);
    // Only good rows are counted, and the bar moves once in 4096 of them: 10000 good sites update
    // it at 4096 and 8192.
    if (++done % 4096 == 0) {
      progress.update(done, 0, "locais");
    }
  }
  progress.finish();
  // The writer closes its output before the commit, which must come last so that an exception on
  // the way never commits a partial table.
  writer->finish();
  out.commit();
  return bad > 0 ? 1 : 0;
}

}  // namespace ocultacoes::locais
