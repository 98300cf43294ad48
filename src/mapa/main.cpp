// ocultacoes-mapa: the limits and the central line of an occultation path as
// GeoJSON, KML, CSV or an SVG map.

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "companion/cli.hpp"
#include "companion/event_input.hpp"
#include "companion/output_file.hpp"
#include "companion/sites_csv.hpp"
#include "mapa/map_area.hpp"
#include "mapa/path_document.hpp"
#include "mapa/path_lines.hpp"
#include "mapa/path_writers.hpp"
#include "mapa/svg_map.hpp"

using namespace ocultacoes;

namespace {

// The sites of the table at `path` ('-': standard input), each with what the
// core computes for it; a bad row is reported on stderr and counted.
std::vector<mapa::MapSite> readSites(const std::string& path, const ElementSet& elements,
                                     double minAltitudeDeg, std::size_t& bad) {
  std::vector<mapa::MapSite> sites;
  companion::SitesCsvReader reader = companion::SitesCsvReader::open(path);
  while (std::optional<companion::SitesCsvReader::Row> row = reader.next()) {
    if (!row->site) {
      ++bad;
      std::cerr << "ocultacoes-mapa: " << (path == "-" ? "(entrada)" : path) << ":" << row->line
                << ": " << row->error << "\n";
      continue;
    }
    sites.push_back(mapa::classifySite(elements, *row->site, minAltitudeDeg));
  }
  return sites;
}

}  // namespace

int main(int argc, char** argv) {
  auto app = companion::makeApp(
      "ocultacoes-mapa",
      "Calcula o limite norte, o limite sul e a linha central (m = 0) da faixa de uma ocultação\n"
      "sobre a Terra, a partir de um arquivo de elementos, e os escreve como GeoJSON, KML, CSV\n"
      "ou um mapa SVG. Cada vértice traz o TU e a altitude aparente da estrela.\n"
      "Graus decimais; longitudes positivas a LESTE (como em mapas, GPS e GeoJSON).\n"
      "TU em ISO 8601 quando a data é conhecida (--data, ou a data do título: AAAA-MM-DD ou\n"
      "2027 FEV 28); senão em horas desde 0 h TU do dia de T0, na mesma coluna ut.\n"
      "Com --regiao ou --centro/--raio o mapa mostra só essa região, com escala em km, costas\n"
      "e linhas mais finas, marcas de TU a cada minuto numa região de centenas de km e, com\n"
      "--locais, cada local colorido pelo que vê (ocultada, rasante: a até 5 km de um limite,\n"
      "não ocultada) e seus contatos numa tabela.\n\n"
      "Exemplos:\n"
      "  ocultacoes-mapa examples/ANT27FEB.DAT --data 2027-02-28 -o antares.svg\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --formato csv --altitude 800 --passo 0.05\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --centro -23.5,-46.6 --raio 150 --locais equipe.csv \\\n"
      "      --altitude 0,800 -o rasante.svg");
  std::string elementsPath;
  std::string outputPath = "-";
  std::string format;
  std::string date;
  std::string star;
  mapa::PathOptions options;
  std::vector<double> heights;
  std::string regionText;
  std::string centreText;
  double radiusKm = 0;
  std::string sitesPath;
  bool overwrite = false;
  app.add_option("ELEMENTOS.DAT", elementsPath, "Arquivo de elementos da ocultação")->required();
  app.add_option("-o,--saida", outputPath, "Arquivo de saída ('-': saída padrão; padrão: -)");
  app.add_option("--formato", format,
                 "geojson, kml, svg ou csv (padrão: pela extensão de --saida, .geojson ou .json,\n"
                 ".kml, .svg, .csv; senão geojson; outra extensão é recusada)")
      ->check(CLI::IsMember({"geojson", "kml", "svg", "csv"}));
  app.add_option("--altitude", heights,
                 "Altitude do observador acima do nível do mar, metros (padrão: 0); várias\n"
                 "(--altitude 0,800 ou repetida) dão um conjunto de linhas por altitude\n"
                 "(até 50 diferentes; uma repetida conta uma vez)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->delimiter(',')
      ->check(companion::finiteRange(-1000.0, 10000.0));
  app.add_option("--passo", options.stepDeg, "Passo em longitude, graus (padrão: 0.1)")
      ->check(companion::finiteRange(0.001, 10.0));
  app.add_option("--alt-min", options.minAltitudeDeg,
                 "Altitude aparente mínima da estrela, graus (padrão: 0)")
      ->check(companion::finiteRange(-5.0, 90.0));
  app.add_flag("--tudo", options.includeBelow,
               "Inclui os trechos com a estrela abaixo de --alt-min, marcados como tais");
  app.add_option("--data", date, "Dia AAAA-MM-DD de cujas 0 h TU contam T0 e as horas");
  app.add_option("--estrela", star, "Nome da estrela na legenda (padrão: tirado do título)");
  auto* region = app.add_option("--regiao", regionText,
                                "Só a região S,O,N,L (graus: sul, oeste, norte, leste)")
                     ->type_name("S,O,N,L");
  auto* centre = app.add_option("--centro", centreText,
                                "Centro da região, \"latitude,longitude\" (com --raio)")
                     ->type_name("LAT,LON");
  auto* radius = app.add_option("--raio", radiusKm, "Raio da região em torno de --centro, km")
                     ->check(companion::finiteRange(1.0, 20000.0));
  centre->needs(radius);
  radius->needs(centre);
  region->excludes(centre);
  app.add_option("--locais", sitesPath,
                 "Arquivo CSV de locais (o de ocultacoes-locais): cada um no mapa, colorido pelo\n"
                 "que vê, com seus contatos (SVG, GeoJSON, KML)")
      ->type_name("ARQUIVO");
  app.add_flag("--sobrescrever", overwrite, "Substitui o arquivo de saída se já existir");
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  return companion::runCommand([&] {
    format = companion::outputFormat(format, outputPath,
                                     {{"geojson", {".geojson", ".json"}},
                                      {"kml", {".kml"}},
                                      {"svg", {".svg"}},
                                      {"csv", {".csv"}}});
    std::optional<mapa::GeoBox> area;
    if (!regionText.empty()) {
      std::string error;
      area = mapa::parseRegionText(regionText, error);
      if (!area) {
        throw companion::Failure("--regiao: " + error, 2);
      }
    } else if (!centreText.empty()) {
      companion::SiteParse c = companion::parseSiteText(centreText);
      if (!c.site) {
        throw companion::Failure("--centro: " + c.error, 2);
      }
      area = mapa::regionAround(c.site->latitude, c.site->longitudeEast, radiusKm);
    }
    companion::requireUtf8Name("--estrela", star);
    heights = mapa::distinctHeights(heights);
    companion::EventInput event = companion::readEventInput(elementsPath, date);
    options.heightMetres = heights.front();
    mapa::PathDocument document{event.title,
                                star.empty() ? mapa::starFromTitle(event.title) : star,
                                event.day,
                                options,
                                {},
                                heights,
                                area,
                                {},
                                &event.elements};
    for (double h : heights) {
      mapa::PathOptions o = options;
      o.heightMetres = h;
      std::vector<mapa::PathSegment> segments = mapa::computePathLines(event.elements, o);
      for (mapa::PathSegment& s : segments) {
        s.heightMetres = h;
      }
      if (area) {
        mapa::densifyInRegion(event.elements, segments, *area, mapa::regionStepDeg(*area));
      }
      document.segments.insert(document.segments.end(), segments.begin(), segments.end());
    }
    std::size_t badSites = 0;
    if (!sitesPath.empty()) {
      document.sites = readSites(sitesPath, event.elements, options.minAltitudeDeg, badSites);
    }
    if (document.segments.empty()) {
      std::cerr << "ocultacoes-mapa: nenhuma linha da faixa sobre a Terra"
                << (options.includeBelow ? "" : " com a estrela acima de --alt-min") << "\n";
    }
    if (format == "csv" && !document.sites.empty()) {
      std::cerr << "ocultacoes-mapa: o CSV traz só os vértices das linhas; os locais vão no SVG, "
                   "no GeoJSON e no KML (ou use ocultacoes-locais)\n";
    }
    companion::OutputTarget out = companion::OutputTarget::open(outputPath, overwrite);
    if (format == "svg") {
      mapa::writeSvg(out.stream(), document);
    } else if (format == "kml") {
      mapa::writeKml(out.stream(), document);
    } else if (format == "csv") {
      mapa::writeCsv(out.stream(), document);
    } else {
      mapa::writeGeoJson(out.stream(), document);
    }
    out.commit();
    return badSites > 0 ? 1 : 0;
  });
}
