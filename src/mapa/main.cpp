// ocultacoes-mapa: the limits and the central line of an occultation path as
// GeoJSON, KML, CSV or an SVG map.

#include <cmath>
#include <iostream>
#include <string>

#include "companion/cli.hpp"
#include "companion/output_file.hpp"
#include "companion/event_input.hpp"
#include "mapa/path_document.hpp"
#include "mapa/path_lines.hpp"
#include "mapa/path_writers.hpp"
#include "mapa/svg_map.hpp"

using namespace ocultacoes;

int main(int argc, char** argv) {
  auto app = companion::makeApp(
      "ocultacoes-mapa",
      "Calcula o limite norte, o limite sul e a linha central (m = 0) da faixa de uma ocultação\n"
      "sobre a Terra, a partir de um arquivo de elementos, e os escreve como GeoJSON, KML, CSV\n"
      "ou um mapa SVG. Cada vértice traz o TU e a altitude aparente da estrela.\n"
      "Graus decimais; longitudes positivas a LESTE (como em mapas, GPS e GeoJSON).\n"
      "TU em ISO 8601 quando a data é conhecida (--data, ou a data do título: AAAA-MM-DD ou\n"
      "2027 FEV 28); senão em horas desde 0 h TU do dia de T0, na mesma coluna ut.\n\n"
      "Exemplos:\n"
      "  ocultacoes-mapa examples/ANT27FEB.DAT --data 2027-02-28 -o antares.svg\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --formato csv --altitude 800 --passo 0.05");
  std::string elementsPath;
  std::string outputPath = "-";
  std::string format;
  std::string date;
  std::string star;
  mapa::PathOptions options;
  bool overwrite = false;
  app.add_option("ELEMENTOS.DAT", elementsPath, "Arquivo de elementos da ocultação")->required();
  app.add_option("-o,--saida", outputPath, "Arquivo de saída ('-': saída padrão; padrão: -)");
  app.add_option("--formato", format,
                 "geojson, kml, svg ou csv (padrão: pela extensão de --saida, .geojson ou .json,\n"
                 ".kml, .svg, .csv; senão geojson; outra extensão é recusada)")
      ->check(CLI::IsMember({"geojson", "kml", "svg", "csv"}));
  app.add_option("--altitude", options.heightMetres,
                 "Altitude do observador acima do nível do mar, metros (padrão: 0)")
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
  app.add_flag("--sobrescrever", overwrite, "Substitui o arquivo de saída se já existir");
  if (std::optional<int> stop = companion::parseCommandLine(app, argc, argv)) {
    return *stop;
  }
  return companion::runCommand([&] {
    format = companion::outputFormat(
        format, outputPath,
        {{"geojson", {".geojson", ".json"}}, {"kml", {".kml"}}, {"svg", {".svg"}}, {"csv", {".csv"}}});
    companion::EventInput event = companion::readEventInput(elementsPath, date);
    mapa::PathDocument document{event.title,
                                star.empty() ? mapa::starFromTitle(event.title) : star,
                                event.day,
                                options,
                                {}};
    document.segments = mapa::computePathLines(event.elements, options);
    if (document.segments.empty()) {
      std::cerr << "ocultacoes-mapa: nenhuma linha da faixa sobre a Terra"
                << (options.includeBelow ? "" : " com a estrela acima de --alt-min") << "\n";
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
    return 0;
  });
}
