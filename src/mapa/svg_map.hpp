#pragma once

#include <iosfwd>

#include "mapa/path_document.hpp"
#include "mapa/projection.hpp"

namespace ocultacoes::mapa {

/// The colours of the lines on the map (also what the rendering test looks for).
inline constexpr const char* kNorthernColour = "#d7191c";
inline constexpr const char* kSouthernColour = "#2c7bb6";
inline constexpr const char* kCentralColour = "#1a9641";

/// The region the map shows: the lines' extent (unwrapped across the
/// antimeridian where they straddle it) with a margin of a fifth of it, at
/// least 3 degrees, and at least 14 by 9 degrees; the whole world when there
/// is no line.
GeoBox mapRegion(const PathDocument& document);

/// The projection of the map of a document: its region fitted to the frame
/// of the picture.
MapProjection mapProjection(const PathDocument& document);

/// The SVG map of the path: ocean, Natural Earth land and borders, a
/// graticule labelled on the frame, the northern limit (red), the southern
/// limit (blue), the central line (green, dashed) with UT ticks every 10
/// minutes, the parts below the minimum altitude dotted and faint, and a
/// legend with the title, the star, the time span and the keys. The root
/// element carries the projection (data-lon0, data-lat0, data-escala-x,
/// data-escala-y: pixels per degree, data-cx, data-cy: the centre's pixel).
void writeSvg(std::ostream& out, const PathDocument& document);

}  // namespace ocultacoes::mapa
