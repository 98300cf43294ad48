// ocultacoes-mapa: the limits and the central line of an occultation path as
// GeoJSON, KML, CSV or an SVG map.

#include <fmt/format.h>

#include <algorithm>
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
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/limb_data.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "mapa/ephemeris_sky.hpp"
#include "mapa/graze_profile.hpp"
#include "mapa/graze_sheet.hpp"
#include "mapa/map_area.hpp"
#include "mapa/path_document.hpp"
#include "mapa/path_lines.hpp"
#include "mapa/path_writers.hpp"
#include "mapa/sheet_writers.hpp"
#include "mapa/svg_map.hpp"
#include "sky/angles.hpp"
#include "sky/calendar.hpp"
#include "sky/moon_orientation.hpp"
#include "sky/sky_geometry.hpp"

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

// What to say of a region no line crosses: where the path passes nearest
// its centre, and whether --centro's pair reads better the other way round.
std::string noLineInRegion(const std::vector<mapa::PathSegment>& segments, const mapa::GeoBox& area,
                           const std::string& centreText) {
  double lat = (area.south + area.north) / 2, lon = (area.west + area.east) / 2;
  std::string text = "nenhuma linha da faixa cruza a região pedida";
  if (std::optional<mapa::NearestVertex> n = mapa::nearestVertex(segments, lat, lon)) {
    text += fmt::format(
        "; a faixa passa mais perto em {:.4f},{:.4f} ({} {}), a {:.0f} km do "
        "centro da região",
        n->vertex.latitude, n->vertex.longitude,
        n->line == mapa::LineKind::Central ? "linha" : "limite", mapa::lineName(n->line),
        n->distanceKm);
  }
  if (!centreText.empty() && std::fabs(lon) <= 90) {
    std::optional<mapa::NearestVertex> swapped = mapa::nearestVertex(segments, lon, lat);
    std::optional<mapa::NearestVertex> asGiven = mapa::nearestVertex(segments, lat, lon);
    if (swapped && asGiven && swapped->distanceKm < asGiven->distanceKm / 10) {
      text +=
          fmt::format(" (--centro é latitude,longitude: quis dizer --centro {:g},{:g}?)", lon, lat);
    }
  }
  return text;
}

/// The graze profile of the limit nearest `latitude` at `longitude`, as
/// SVG: the Moon's face asked of the ephemeris at the graze's middle.
std::string grazeProfileText(const companion::EventInput& event, double latitude, double longitude,
                             double heightMetres, const std::vector<mapa::MapSite>& sites) {
  if (!event.day) {
    throw companion::Failure(
        "--formato perfil: a data do evento é necessária (--data ou a data do título)", 2);
  }
  ephemeris::Ephemeris eph;
  const double dayJd = sky::julianDay(*event.day);
  const ElementSet& e = event.elements;
  mapa::GrazeSkyAt skyAt = [&](const companion::GeoSite& site, double ut) {
    double jdUt = dayJd + ut / 24;
    double jdTt = jdUt + e.deltaT / 86400;
    ObserverSite obs = companion::toObserverSite(site);
    sky::Vec3 siteKm =
        ephemeris::kEarthRadiusKm * sky::siteVector(obs.rhoCosPhi, obs.rhoSinPhi,
                                                    eph.siderealTimeDeg(jdUt) + site.longitudeEast);
    sky::Vec3 moon = eph.moonKm(jdTt);
    sky::Vec3 topo = moon - siteKm;
    sky::MoonOrientation face =
        sky::moonOrientation(topo, jdTt, eph.obliquityDeg(jdTt), eph.nutationLongitudeDeg(jdTt));
    return mapa::GrazeSky{face.librationLongitudeDeg, face.librationLatitudeDeg,
                          face.axisPositionAngleDeg, norm(topo),
                          sky::brightLimbPositionAngle(moon, eph.sunKm(jdTt), siteKm)};
  };
  std::vector<companion::GeoSite> stations;
  for (const mapa::MapSite& s : sites) stations.push_back(s.site);
  std::optional<mapa::GrazeProfile> profile = mapa::grazeProfile(
      e, ephemeris::builtInLimbGrid(), skyAt, latitude, longitude, heightMetres, stations);
  if (!profile) {
    throw companion::Failure("--formato perfil: nenhum limite da faixa nessa longitude", 1);
  }
  return mapa::grazeProfileSvg(*profile, event.title);
}

bool isSheet(const std::string& format) {
  return format.rfind("folha", 0) == 0;
}

// The star of the heading, from the built-in catalogue when it knows the name.
mapa::SheetStar sheetStar(const std::string& name) {
  mapa::SheetStar star{name, {}, std::nan(""), {}, {}, std::nullopt};
  try {
    // "Alcyone (eta Tau)": the whole, else the name, else the designation.
    const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
    const ephemeris::StarRecord* s = catalogue.find(name);
    std::size_t open = name.find(" (");
    if (s == nullptr && open != std::string::npos && name.back() == ')') {
      s = catalogue.find(name.substr(0, open));
      if (s == nullptr) {
        s = catalogue.find(name.substr(open + 2, name.size() - open - 3));
      }
    }
    if (s != nullptr) {
      star.identifiers = ephemeris::identifiersText(*s);
      star.magnitude = s->magnitude;
      star.spectralType = s->spectralType;
      star.colourBV = s->bMinusV;
      if (!s->wds.empty()) {
        star.doubleStar = "WDS " + s->wds + (s->discoverer.empty() ? "" : " " + s->discoverer);
        if (s->wdsRhoArcsec && s->wdsThetaDeg) {
          star.doubleStar +=
              fmt::format(", {:.1f}″ em AP {:.0f}°", *s->wdsRhoArcsec, *s->wdsThetaDeg);
        }
        if (s->wdsYear > 0) {
          star.doubleStar += fmt::format(" ({})", s->wdsYear);
        }
      } else if (s->doubleStar) {
        star.doubleStar = "sim";
      }
    }
  } catch (const ephemeris::EphemerisError&) {
    // No catalogue: the heading has the name alone.
  }
  return star;
}

// The limit of the sheet: --limite, else the one nearest the stations, else
// the only one that shows in the region.
mapa::LineKind sheetLimit(const std::string& limitText, const mapa::PathDocument& document) {
  if (limitText == "norte") {
    return mapa::LineKind::Northern;
  }
  if (limitText == "sul") {
    return mapa::LineKind::Southern;
  }
  int north = 0, south = 0;
  for (const mapa::MapSite& m : document.sites) {
    if (m.nearestLimit) {
      (*m.nearestLimit == mapa::LineKind::Northern ? north : south) += 1;
    }
  }
  if (north != south) {
    return north > south ? mapa::LineKind::Northern : mapa::LineKind::Southern;
  }
  bool hasNorth = false, hasSouth = false;
  for (const mapa::PathSegment& s : document.segments) {
    bool shows =
        s.aboveMinimum &&
        std::any_of(s.vertices.begin(), s.vertices.end(), [&](const mapa::PathVertex& v) {
          return !document.region || mapa::boxHolds(*document.region, v.longitude, v.latitude);
        });
    hasNorth = hasNorth || (s.line == mapa::LineKind::Northern && shows);
    hasSouth = hasSouth || (s.line == mapa::LineKind::Southern && shows);
  }
  if (hasNorth != hasSouth) {
    return hasNorth ? mapa::LineKind::Northern : mapa::LineKind::Southern;
  }
  throw companion::Failure("a folha é de um limite: diga qual com --limite norte ou --limite sul",
                           2);
}

}  // namespace

int main(int argc, char** argv) {
  auto app = companion::makeApp(
      "ocultacoes-mapa",
      "Calcula o limite norte, o limite sul e a linha central (m = 0) da faixa de uma ocultação\n"
      "sobre a Terra, a partir de um arquivo de elementos, e os escreve como GeoJSON, KML, CSV\n"
      "ou um mapa SVG, ou GPX para GPS e celulares. Cada vértice traz o TU e a altitude aparente "
      "da estrela.\n"
      "Graus decimais; longitudes positivas a LESTE (como em mapas, GPS e GeoJSON).\n"
      "TU em ISO 8601 quando a data é conhecida (--data, ou a data do título: AAAA-MM-DD ou\n"
      "2027 FEV 28); senão em horas desde 0 h TU do dia de T0, na mesma coluna ut.\n"
      "Com --regiao ou --centro/--raio o mapa mostra só essa região, com escala em km, costas\n"
      "e linhas mais finas, marcas de TU a cada minuto numa região de centenas de km e, com\n"
      "--locais, cada local colorido pelo que vê (ocultada, rasante: a até 5 km de um limite,\n"
      "não ocultada) e seus contatos numa tabela.\n"
      "--formato folha (folha-csv, folha-json, folha-html): a folha de expedição de uma rasante:\n"
      "o limite de --limite, ponto a ponto a cada --passo, com TU, Sol, Lua, tan z, AP, AA,\n"
      "Watts, AC e o desvio da linha por 100 m de altitude, e as estações de --locais.\n\n"
      "Exemplos:\n"
      "  ocultacoes-mapa examples/ANT27FEB.DAT --data 2027-02-28 -o antares.svg\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --formato csv --altitude 800 --passo 0.05\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --centro -23.5,-46.6 --raio 150 --locais equipe.csv \\\n"
      "      --altitude 0,800 -o rasante.svg\n"
      "  ocultacoes-mapa ELEMENTOS.DAT --formato folha --limite sul --centro -8.1,-34.9 --raio 5 "
      "\\\n"
      "      --passo 0.005 --locais equipe.csv");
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
  std::string limitText;
  std::string stepIn = "longitude";
  double apertureMm = mapa::kSheetApertureMm;
  app.add_option("ELEMENTOS.DAT", elementsPath, "Arquivo de elementos da ocultação")->required();
  app.add_option("-o,--saida", outputPath, "Arquivo de saída ('-': saída padrão; padrão: -)");
  app.add_option("--formato", format,
                 "geojson, kml, svg, csv, gpx, ou a folha de expedição: folha (texto), folha-csv,\n"
                 "folha-json, folha-html (padrão: pela extensão de --saida, .geojson ou .json,\n"
                 ".kml, .svg, .csv, .gpx; senão geojson; outra extensão é recusada); perfil: o\n"
                 "perfil do limbo real ao longo do limite mais próximo de --centro (ou do centro\n"
                 "de --regiao, ou da média dos --locais), em SVG, com a sequência de D e R de\n"
                 "cada local e o histograma de eventos por faixa de 0,1 km")
      ->check(CLI::IsMember({"geojson", "kml", "svg", "csv", "gpx", "folha", "folha-csv",
                             "folha-json", "folha-html", "perfil"}));
  app.add_option("--altitude", heights,
                 "Altitude do observador acima do nível do mar, metros (padrão: 0); várias\n"
                 "(--altitude 0,800 ou repetida) dão um conjunto de linhas por altitude\n"
                 "(até 50 diferentes; uma repetida conta uma vez)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->delimiter(',')
      ->check(companion::finiteRange(-1000.0, 10000.0));
  auto* step =
      app.add_option("--passo", options.stepDeg,
                     "Passo em longitude, graus (padrão: 0.1; na folha 0.01, em longitude ou\n"
                     "latitude, por --passo-em)")
          ->check(companion::finiteRange(0.001, 10.0));
  app.add_option("--limite", limitText,
                 "Folha: o limite, norte ou sul (padrão: o mais próximo das estações)")
      ->check(CLI::IsMember({"norte", "sul"}));
  app.add_option("--passo-em", stepIn,
                 "Folha: o passo da tabela do limite em longitude ou latitude (padrão: longitude)")
      ->check(CLI::IsMember({"longitude", "latitude"}));
  app.add_option("--abertura", apertureMm,
                 "Folha: abertura do telescópio, mm, para a estimativa de visibilidade "
                 "(padrão 200)")
      ->type_name("MM")
      ->check(companion::finiteRange(1.0, 10000.0));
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
                                      {"csv", {".csv"}},
                                      {"gpx", {".gpx"}},
                                      {"folha", {}},
                                      {"folha-csv", {}},
                                      {"folha-json", {}},
                                      {"folha-html", {}},
                                      {"perfil", {}}});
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
    // A region no line crosses (a --centro given as longitude,latitude):
    // said, with where the path runs, instead of an empty map.
    if (area && !document.segments.empty()) {
      bool crosses = false;
      for (const mapa::PathSegment& s : document.segments) {
        for (const mapa::PathVertex& v : s.vertices) {
          crosses = crosses || mapa::boxHolds(*area, v.longitude, v.latitude);
        }
      }
      if (!crosses) {
        throw companion::Failure(noLineInRegion(document.segments, *area, centreText), 1);
      }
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
    if (format == "perfil") {
      double latitude = 0, longitude = 0;
      if (area) {
        latitude = (area->south + area->north) / 2;
        longitude = (area->west + area->east) / 2;
        if (!centreText.empty()) {
          companion::SiteParse c = companion::parseSiteText(centreText);
          latitude = c.site->latitude;
          longitude = c.site->longitudeEast;
        }
      } else if (!document.sites.empty()) {
        for (const mapa::MapSite& s : document.sites) {
          latitude += s.site.latitude / static_cast<double>(document.sites.size());
          longitude += s.site.longitudeEast / static_cast<double>(document.sites.size());
        }
      } else {
        throw companion::Failure("--formato perfil: dê --centro, --regiao ou --locais", 2);
      }
      out.stream() << grazeProfileText(event, latitude, longitude, options.heightMetres,
                                       document.sites);
    } else if (isSheet(format)) {
      mapa::SheetOptions sheetOptions{
          sheetLimit(limitText, document), heights.front(),
          step->count() > 0 ? options.stepDeg : 0.01,
          stepIn == "latitude" ? mapa::SheetStep::Latitude : mapa::SheetStep::Longitude, area};
      std::optional<ephemeris::Ephemeris> eph;
      std::optional<mapa::EphemerisSky> sky;
      if (document.day) {
        try {
          eph.emplace();
          sky.emplace(*eph, event.elements, *document.day);
        } catch (const ephemeris::EphemerisError& e) {
          std::cerr << "ocultacoes-mapa: sem efemérides, a folha sai sem o Sol e a Lua: "
                    << e.what() << "\n";
        }
      } else {
        std::cerr << "ocultacoes-mapa: sem data (--data), a folha sai sem o Sol e a Lua\n";
      }
      mapa::GrazeSheet sheet = mapa::makeGrazeSheet(document, sheetOptions, sky ? &*sky : nullptr,
                                                    sheetStar(document.star));
      nlohmann::json records = mapa::sheetRecords(sheet);
      if (format == "folha-json") {
        mapa::writeSheetJson(out.stream(), records);
      } else if (format == "folha-csv") {
        mapa::writeSheetCsv(out.stream(), records);
      } else if (format == "folha-html") {
        mapa::writeSheetHtml(out.stream(), records);
      } else {
        mapa::writeSheetText(out.stream(), records);
      }
    } else if (format == "gpx") {
      mapa::writeGpx(out.stream(), document);
    } else if (format == "svg") {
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
