#pragma once

#include <span>

namespace ocultacoes::mapa {

/// A point of the Natural Earth 1:110m data.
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

/// The land as closed rings (outer coasts and inner shores), to be filled
/// with the even-odd rule.
NaturalEarthLayer landRings();

/// The borders between countries, as open lines.
NaturalEarthLayer borderLines();

}  // namespace ocultacoes::mapa
