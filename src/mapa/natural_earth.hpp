#pragma once

#include <span>

namespace ocultacoes::mapa {

/// A point of the Natural Earth data.
struct NaturalEarthPoint {
  float lon;  // degrees, positive EAST, -180..180
  float lat;  // degrees, negative south
};

/// A run of consecutive points of a layer.
struct NaturalEarthLine {
  int first;  // index of the first point
  int count;  // number of points
};

/// One layer: its points and the lines (runs) they form.
struct NaturalEarthLayer {
  std::span<const NaturalEarthPoint> points;
  std::span<const NaturalEarthLine> lines;
};

/// The scale of the Natural Earth data drawn: 1:110m for the world and
/// continents, 1:50m for a country, 1:10m for a region of a few hundred km.
enum class MapDetail { Coarse110m, Medium50m, Fine10m };

/// The scale name as the legend and the outputs give it ("1:110m", ...).
const char* detailName(MapDetail detail);

/// The land as closed rings (outer coasts and inner shores), to be filled
/// with the even-odd rule.
NaturalEarthLayer landRings(MapDetail detail = MapDetail::Coarse110m);

/// The borders between countries, as open lines.
NaturalEarthLayer borderLines(MapDetail detail = MapDetail::Coarse110m);

}  // namespace ocultacoes::mapa
