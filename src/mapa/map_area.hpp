#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "elements/element_set.hpp"
#include "mapa/natural_earth.hpp"
#include "mapa/path_lines.hpp"
#include "mapa/projection.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::mapa {

/// Kilometres per degree of a great circle on the sphere of the Earth's
/// mean radius (6371.0088 km): the map's distances.
inline constexpr double kKmPerDegree = 6371.0088 * sky::kDegToRad;

/// The region of "--regiao S,O,N,L": south, west, north and east edges in
/// decimal degrees (longitudes positive EAST); a west edge east of the east
/// one is a region across the antimeridian. No value, and the reason in
/// Portuguese, for text that is not four angles with south < north.
std::optional<GeoBox> parseRegionText(std::string_view text, std::string& error);

/// The region of "--centro LAT,LON --raio KM": the box that holds the circle
/// of `radiusKm` about the centre on the sphere of mean radius (its
/// longitudes limited to the whole circle of the Earth, its latitudes to
/// the poles).
GeoBox regionAround(double latitudeDeg, double longitudeEastDeg, double radiusKm);

/// Whether the box holds the point (longitude east in any turn, degrees).
bool boxHolds(const GeoBox& box, double longitudeEast, double latitude);

/// The vertex of the segments nearest a point on the sphere of mean radius,
/// with its line and its distance, km; none without vertices.
struct NearestVertex {
  PathVertex vertex;
  LineKind line;
  double distanceKm;
};
std::optional<NearestVertex> nearestVertex(const std::vector<PathSegment>& segments,
                                           double latitude, double longitudeEast);

/// The Natural Earth scale that suits a region: 1:10m below 12 degrees of
/// extent (the larger of its height and its width along its middle
/// parallel), 1:50m below 50, 1:110m beyond.
MapDetail detailFor(const GeoBox& region);

/// How far the coasts of a scale may stand from the true ones, km: 1 for
/// 1:10m, 5 for 1:50m, 10 for 1:110m (a line of the scale drawn 1 mm wide).
double coastAccuracyKm(MapDetail detail);

/// A region narrower than this many times its coasts' accuracy gets them as
/// a line only: a filled sea off by a kilometre would cover streets.
inline constexpr double kCoastLineOnlyRatio = 30;

/// Whether the region's narrower side is below kCoastLineOnlyRatio times
/// the accuracy of the coasts drawn at `detail`.
bool coastCoarserThan(const GeoBox& region, MapDetail detail);

/// The longitude step, degrees, at which the lines are resampled inside a
/// region: about 600 vertices across its width, no finer than 1e-3 degree.
double regionStepDeg(const GeoBox& region);

/// The lines with more vertices where they cross the region: between two
/// neighbouring vertices of a segment within or beside the region, the
/// points of the line at every `stepDeg` of longitude, each solved by the
/// core's line solver from its neighbour (an interval where the solver
/// fails or the line jumps keeps its two vertices only).
void densifyInRegion(const ElementSet& elements, std::vector<PathSegment>& segments,
                     const GeoBox& region, double stepDeg);

}  // namespace ocultacoes::mapa
