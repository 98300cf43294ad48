/*
 * Handles the region a map covers: reads it from text or draws it round a point, picks the
 * coastline detail and the sampling step from its size, and adds solved points to the path's lines
 * near it. A parsed box always has east above west, going beyond 180 degrees if need be, so tests
 * against a box must allow for whole turns of longitude. Added points come from the limit solver
 * and are kept only if the line runs on smoothly from one vertex to the next.
 */
#include "mapa/map_area.hpp"

#include <algorithm>
#include <cmath>

#include "companion/coordinates.hpp"
#include "companion/sites_csv.hpp"
#include "geometry/constants.hpp"
#include "mapa/line_point.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr double kRegionVertices = 600;
constexpr double kFinestStepDeg = 1e-3;
// Two resampled neighbours farther apart than this in latitude (degrees)
// or time (hours) are on different pieces of the line.
constexpr double kJumpLatitudeDeg = 0.5;
constexpr double kJumpHours = 0.1;

// Whether the longitude span lo..hi (degrees east, lo <= hi) meets the
// region's, at some turn of 360 degrees.
bool meetsLongitudes(double lo, double hi, const GeoBox& region) {
  // Path and region may count longitude from different turns: a span at -175 meets a region from
  // 170 to 190 only after adding 360.
  for (double shift : {-360.0, 0.0, 360.0}) {
    if (hi + shift >= region.west && lo + shift <= region.east) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<GeoBox> parseRegionText(std::string_view text, std::string& error) {
  std::vector<std::string> fields = companion::splitCsvRecord(text, nullptr);
  if (fields.size() != 4) {
    error = "esperados quatro valores S,O,N,L (sul, oeste, norte, leste)";
    return std::nullopt;
  }
  double value[4];
  for (int i = 0; i < 4; ++i) {
    // The text alternates latitude and longitude, S, W, N, E, so even fields are latitudes; the
    // box below takes them as west, east, south, north.
    companion::AngleParse p = companion::parseAngle(
        fields[i], i % 2 == 0 ? companion::AngleKind::Latitude : companion::AngleKind::Longitude);
    if (!p.degrees) {
      error = fields[i] + ": " + p.error;
      return std::nullopt;
    }
    value[i] = *p.degrees;
  }
  GeoBox box{value[1], value[3], value[0], value[2]};
  if (!(box.south < box.north)) {
    error = "o sul deve ficar abaixo do norte";
    return std::nullopt;
  }
  // West 170 and east -170 become 170 to 190. Equal values become a full turn.
  if (box.east <= box.west) {
    box.east += 360;  // across the antimeridian
  }
  return box;
}

GeoBox regionAround(double latitudeDeg, double longitudeEastDeg, double radiusKm) {
  double dLat = radiusKm / kKmPerDegree;
  double south = std::max(-90.0, latitudeDeg - dLat);
  double north = std::min(90.0, latitudeDeg + dLat);
  // The widest parallel of the circle is the one nearest the equator.
  double widest = south > 0 ? south : north < 0 ? north : 0;
  double cosWidest = std::cos(widest * DR);
  // For 100 km round latitude 60, with 111 km to a degree, the southern edge is at 59.1 and the
  // half-width 100 / (111 * 0.514) = 1.75 degrees. Near a pole the cosine vanishes, and a circle
  // that reaches the pole touches every longitude, hence the 180.
  double dLon = cosWidest > 1e-9 ? radiusKm / (kKmPerDegree * cosWidest) : 180;
  if (north >= 90 || south <= -90 || dLon >= 180) {
    dLon = 180;
  }
  return {longitudeEastDeg - dLon, longitudeEastDeg + dLon, south, north};
}

MapDetail detailFor(const GeoBox& region) {
  double middle = (region.south + region.north) / 2;
  // The longer side decides, with longitude shrunk by the cosine: 20 degrees wide at latitude 60
  // counts as 10, which still takes the finest coast if the height is under 12.
  double extent =
      std::max(region.north - region.south, (region.east - region.west) * std::cos(middle * DR));
  if (extent < 12) {
    return MapDetail::Fine10m;
  }
  return extent < 50 ? MapDetail::Medium50m : MapDetail::Coarse110m;
}

bool boxHolds(const GeoBox& box, double longitudeEast, double latitude) {
  if (latitude < box.south || latitude > box.north) {
    return false;
  }
  // Brings the longitude into the turn that starts at the western edge: for a box from 170 to 190,
  // -175 becomes 185 and is inside. The second fmod is needed because the first can be negative.
  double lon = box.west + std::fmod(std::fmod(longitudeEast - box.west, 360.0) + 360.0, 360.0);
  return lon <= box.east;
}

std::optional<NearestVertex> nearestVertex(const std::vector<PathSegment>& segments,
                                           double latitude, double longitudeEast) {
  std::optional<NearestVertex> best;
  for (const PathSegment& s : segments) {
    for (const PathVertex& v : s.vertices) {
      // The central angle by the haversine, on the sphere of mean radius.
      double dLat = (v.latitude - latitude) * DR, dLon = (v.longitudeEast - longitudeEast) * DR;
      double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                 std::cos(latitude * DR) * std::cos(v.latitude * DR) * std::sin(dLon / 2) *
                     std::sin(dLon / 2);
      // Rounding can push the root just above 1, where asin would give NaN.
      double km = 2 * std::asin(std::min(1.0, std::sqrt(h))) * RD * kKmPerDegree;
      if (!best || km < best->distanceKm) {
        best = NearestVertex{v, s.line, km};
      }
    }
  }
  return best;
}

double coastAccuracyKm(MapDetail detail) {
  switch (detail) {
    case MapDetail::Fine10m:
      return 1;
    case MapDetail::Medium50m:
      return 5;
    case MapDetail::Coarse110m:
      break;
  }
  return 10;
}

bool coastCoarserThan(const GeoBox& region, MapDetail detail) {
  double middle = (region.south + region.north) / 2;
  // Here the shorter side counts, unlike in detailFor, because the coast's error shows first
  // across it.
  double extentKm =
      std::min(region.north - region.south, (region.east - region.west) * std::cos(middle * DR)) *
      kKmPerDegree;
  return extentKm < kCoastLineOnlyRatio * coastAccuracyKm(detail);
}

double regionStepDeg(const GeoBox& region) {
  // A region 6 degrees wide gets steps of 0.01; one 0.3 wide would get 0.0005 and is held at
  // 0.001.
  return std::max(kFinestStepDeg, (region.east - region.west) / kRegionVertices);
}

void densifyInRegion(const ElementSet& elements, std::vector<PathSegment>& segments,
                     const GeoBox& region, double stepDeg) {
  // A margin of a tenth of the region, so the lines run on past its edges.
  double lonMargin = (region.east - region.west) / 10;
  double latMargin = (region.north - region.south) / 10;
  GeoBox wide{region.west - lonMargin, region.east + lonMargin, region.south - latMargin,
              region.north + latMargin};
  for (PathSegment& s : segments) {
    std::vector<PathVertex> out;
    out.reserve(s.vertices.size());
    for (std::size_t i = 0; i + 1 < s.vertices.size(); ++i) {
      const PathVertex& a = s.vertices[i];
      const PathVertex& b = s.vertices[i + 1];
      out.push_back(a);
      double lo = std::min(a.longitudeEast, b.longitudeEast),
             hi = std::max(a.longitudeEast, b.longitudeEast);
      bool near = meetsLongitudes(lo, hi, wide) && std::max(a.latitude, b.latitude) >= wide.south &&
                  std::min(a.latitude, b.latitude) <= wide.north;
      // The number of points strictly between the two vertices: a gap of 0.05 with a step of 0.02
      // gives ceil(2.5) - 1 = 2, spaced 0.0167 apart. With none to add, or too many, the pair
      // stays as it was.
      int count = static_cast<int>(std::ceil((hi - lo) / stepDeg)) - 1;
      if (!near || count <= 0 || count > 100000) {
        continue;
      }
      std::vector<PathVertex> inserted;
      // Each solution seeds the next point, starting from the vertex itself.
      double t = a.t, latitude = a.latitude;
      PathVertex last = a;
      for (int k = 1; k <= count; ++k) {
        double longitude = a.longitudeEast + (b.longitudeEast - a.longitudeEast) * k / (count + 1);
        LinePoint p{};
        if (!solveLinePointEast(elements, longitude, lineTargetM(s.line), s.heightMetres, t,
                                latitude, p) ||
            std::fabs(p.latitude - last.latitude) > kJumpLatitudeDeg ||
            std::fabs(p.t - last.t) > kJumpHours) {
          // One failure or jump discards all the points of this pair, so the line falls back to
          // its two original vertices rather than stopping halfway.
          inserted.clear();
          break;
        }
        last = {longitude, p.latitude, p.t, p.ut, p.apparentAlt};
        inserted.push_back(last);
      }
      // The last added point must also join the far vertex smoothly, or the solver has followed
      // another piece of the line.
      if (!inserted.empty() && (std::fabs(b.latitude - last.latitude) > kJumpLatitudeDeg ||
                                std::fabs(b.t - last.t) > kJumpHours)) {
        inserted.clear();
      }
      out.insert(out.end(), inserted.begin(), inserted.end());
    }
    // The loop adds only the first vertex of each pair, so the last one is added here; a segment
    // must have at least one vertex.
    out.push_back(s.vertices.back());
    s.vertices = std::move(out);
  }
}

}  // namespace ocultacoes::mapa
