// The whole map on an arbitrary elements file: never crash or hang; every
// vertex on the Earth, longitudes increasing within a segment by at most the
// step, never across the antimeridian; the GeoJSON parses and the other
// writers finish (the SVG on one input in eight: it is the slow one); so
// does the map of a region about the first vertex, with a site there, a
// date and the sky.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "elements/element_file.hpp"
#include "mapa/map_area.hpp"
#include "mapa/path_lines.hpp"
#include "mapa/path_writers.hpp"
#include "mapa/svg_map.hpp"

namespace {

void finding(const char* what, const std::string& text) {
  std::fprintf(stderr, "path: %s: [%s]\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ocultacoes;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<ElementSet> elements = parseElements(text);
  if (!elements) {
    return 0;
  }
  mapa::PathOptions options;
  options.stepDeg = 5;  // coarse: the walk, not the resolution, is under test
  options.includeBelow = true;
  mapa::PathDocument document{mapa::utf8Text(elements->title), "", std::nullopt, options, {}};
  document.segments = mapa::computePathLines(*elements, options);
  for (const mapa::PathSegment& s : document.segments) {
    if (s.vertices.size() < 2) finding("segment of fewer than two vertices", text);
    for (std::size_t i = 0; i < s.vertices.size(); ++i) {
      const mapa::PathVertex& v = s.vertices[i];
      if (!(std::fabs(v.longitudeEast) <= 180) || !(std::fabs(v.latitude) <= 90) ||
          !std::isfinite(v.ut))
        finding("vertex off the Earth", text);
      if (i > 0 && !(v.longitudeEast >= s.vertices[i - 1].longitudeEast &&
                     v.longitudeEast - s.vertices[i - 1].longitudeEast <= options.stepDeg + 1e-9))
        finding("step across the map", text);
    }
  }
  std::ostringstream geo, kml, csv, svg;
  mapa::writeGeoJson(geo, document);
  mapa::writeKml(kml, document);
  mapa::writeCsv(csv, document);
  // The SVG's coastlines cost twenty times the rest whatever the input: one
  // input in eight (by its length, so that a finding replays) draws them.
  if (size % 8 == 0) mapa::writeSvg(svg, document);
  if (!nlohmann::json::accept(geo.str())) finding("GeoJSON does not parse", text);
  if (document.segments.empty()) {
    return 0;
  }
  const mapa::PathVertex first = document.segments.front().vertices.front();
  mapa::PathDocument region = document;
  region.region = mapa::regionAround(first.latitude, first.longitudeEast, 150);
  region.day = companion::CalendarDate{2027, 2, 28};
  region.elements = &*elements;
  mapa::densifyInRegion(*elements, region.segments, *region.region,
                        mapa::regionStepDeg(*region.region));
  region.sites.push_back(mapa::classifySite(
      *elements, companion::GeoSite{"s", first.latitude, first.longitudeEast, 0}, 0));
  std::ostringstream regionGeo, regionKml, regionSvg;
  mapa::writeGeoJson(regionGeo, region);
  mapa::writeKml(regionKml, region);
  if (size % 8 == 0) mapa::writeSvg(regionSvg, region);
  if (!nlohmann::json::accept(regionGeo.str())) finding("region GeoJSON does not parse", text);
  return 0;
}
