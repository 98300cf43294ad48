#include "mapa/svg_map.hpp"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "geometry/constants.hpp"
#include "local/local_circumstances.hpp"
#include "mapa/map_area.hpp"
#include "mapa/natural_earth.hpp"
#include "mapa/sky_shading.hpp"

namespace ocultacoes::mapa {
namespace {

// Layout of the picture, pixels.
constexpr double kWidth = 1100;
constexpr double kFrameLeft = 64;
constexpr double kFrameTop = 20;
constexpr double kFrameWidth = 1010;
constexpr double kFrameMaxHeight = 680;
constexpr double kRegionFrameMinHeight = 380;
constexpr double kRegionFrameMaxHeight = 860;
constexpr double kLegendHeight = 150;
constexpr double kTableLeft = kWidth + 6;
constexpr double kTableWidth = 600;
constexpr double kTableRow = 15;
constexpr double kTickHalfLength = 6;
constexpr double kTickLabelSpacing = 44;
// Ticks are drawn for UT within this many hours of 0 h, at most this many
// between two vertices.
constexpr double kMaxTickUt = 1e5;
constexpr double kMaxTicksPerStep = 1000;

constexpr const char* kOcean = kOceanColour;
constexpr const char* kLand = kLandColour;
constexpr const char* kCoast = "#8f8c78";
constexpr const char* kNeutralGround = "#f3f2ec";
constexpr const char* kBorder = "#b4a98c";
constexpr const char* kGraticule = "#8aa2b8";
constexpr const char* kFont = "DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif";

const char* colourOf(LineKind line, DiscLimit disc = DiscLimit::None) {
  if (disc == DiscLimit::Inner) {
    return line == LineKind::Northern ? kInnerNorthernColour : kInnerSouthernColour;
  }
  switch (line) {
    case LineKind::Northern:
      return kNorthernColour;
    case LineKind::Southern:
      return kSouthernColour;
    case LineKind::Central:
      break;
  }
  return kCentralColour;
}

// The points of the picture as an SVG path ("M x y L x y ..."), a point left
// out when it falls on the one before at the written precision.
class PathData {
 public:
  void moveTo(PixelPoint p) { add('M', p); }
  void lineTo(PixelPoint p) { add('L', p); }
  void close() { text_ += 'Z'; }
  const std::string& text() const { return text_; }

 private:
  void add(char command, PixelPoint p) {
    // Points far outside the picture are held at a distance that still
    // draws the line's direction across it.
    long x = std::lround(std::clamp(p.x, -1e6, 1e6) * 10);
    long y = std::lround(std::clamp(p.y, -1e6, 1e6) * 10);
    if (command == 'L' && x == lastX_ && y == lastY_) {
      return;
    }
    fmt::format_to(std::back_inserter(text_), "{}{:.1f} {:.1f}", command, x / 10.0, y / 10.0);
    lastX_ = x;
    lastY_ = y;
  }
  std::string text_;
  long lastX_ = 0, lastY_ = 0;
};

// A Natural Earth layer drawn as the path data of its lines: each line
// unwrapped point by point (so it never jumps across the map), then drawn at
// each of the shifts of 360 degrees that bring it into the region.
// How a layer is drawn: the land filled (rings closed, those around a pole
// along it), the coasts stroked (rings closed, except across the map), or
// open lines.
enum class LayerDrawing { Fill, Coast, Lines };

using GeoPoints = std::vector<std::pair<double, double>>;

// The ring clipped to the box (Sutherland-Hodgman, one edge of the box at a
// time): what is filled inside the box is what the whole ring fills there.
GeoPoints clipRing(GeoPoints ring, const GeoBox& box) {
  auto clipEdge = [&](auto inside, auto cross) {
    GeoPoints out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const auto& a = ring[(i + ring.size() - 1) % ring.size()];
      const auto& b = ring[i];
      if (inside(b)) {
        if (!inside(a)) {
          out.push_back(cross(a, b));
        }
        out.push_back(b);
      } else if (inside(a)) {
        out.push_back(cross(a, b));
      }
    }
    ring = std::move(out);
  };
  auto atLon = [](double lon) {
    return [lon](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      double f = (lon - a.first) / (b.first - a.first);
      return std::pair<double, double>{lon, a.second + f * (b.second - a.second)};
    };
  };
  auto atLat = [](double lat) {
    return [lat](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      double f = (lat - a.second) / (b.second - a.second);
      return std::pair<double, double>{a.first + f * (b.first - a.first), lat};
    };
  };
  clipEdge([&](const auto& p) { return p.first >= box.west; }, atLon(box.west));
  clipEdge([&](const auto& p) { return p.first <= box.east; }, atLon(box.east));
  clipEdge([&](const auto& p) { return p.second >= box.south; }, atLat(box.south));
  clipEdge([&](const auto& p) { return p.second <= box.north; }, atLat(box.north));
  return ring;
}

// The box with a margin of `share` of its size on every side.
GeoBox widened(const GeoBox& box, double share) {
  double dLon = (box.east - box.west) * share, dLat = (box.north - box.south) * share;
  return {box.west - dLon, box.east + dLon, box.south - dLat, box.north + dLat};
}

std::string layerPath(const NaturalEarthLayer& layer, const MapProjection& projection,
                      LayerDrawing drawing) {
  GeoBox box = projection.box();
  GeoBox wide = widened(box, 0.02);
  PathData data;
  GeoPoints points;
  for (const NaturalEarthLine& line : layer.lines) {
    points.clear();
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    for (int i = 0; i < line.count; ++i) {
      const NaturalEarthPoint& p = layer.points[line.first + i];
      double lon = i == 0
                       ? projection.unwrap(p.lon)
                       : points.back().first + std::remainder(p.lon - points.back().first, 360.0);
      points.emplace_back(lon, p.lat);
      west = std::min(west, lon), east = std::max(east, lon);
      south = std::min(south, static_cast<double>(p.lat)),
      north = std::max(north, static_cast<double>(p.lat));
    }
    if (north < wide.south || south > wide.north) {
      continue;
    }
    // A ring that goes once around the Earth (Antarctica) encloses a pole:
    // filled as closed along it, stroked as an open line, never closed by a
    // line back across the map.
    bool aroundPole = east - west >= 359.9;
    if (drawing == LayerDrawing::Fill && aroundPole) {
      double pole = north + south < 0 ? -90 : 90;
      points.emplace_back(points.back().first, pole);
      points.emplace_back(points.front().first, pole);
    }
    bool closed = drawing == LayerDrawing::Fill || (drawing == LayerDrawing::Coast && !aroundPole);
    for (double shift : {-360.0, 0.0, 360.0}) {
      if (east + shift < wide.west || west + shift > wide.east) {
        continue;
      }
      if (drawing == LayerDrawing::Fill) {
        GeoPoints shifted = points;
        for (auto& p : shifted) {
          p.first += shift;
        }
        GeoPoints clipped = clipRing(std::move(shifted), wide);
        if (clipped.size() < 3) {
          continue;
        }
        for (std::size_t i = 0; i < clipped.size(); ++i) {
          PixelPoint q = projection.projectUnwrapped(clipped[i].first, clipped[i].second);
          i == 0 ? data.moveTo(q) : data.lineTo(q);
        }
        data.close();
        continue;
      }
      // Strokes: the runs of steps that come near the box.
      std::size_t n = points.size() + (closed ? 1 : 0);
      bool drawing_run = false;
      for (std::size_t i = 1; i < n; ++i) {
        const auto& a = points[i - 1];
        const auto& b = points[i % points.size()];
        bool near = std::max(a.first, b.first) + shift >= wide.west &&
                    std::min(a.first, b.first) + shift <= wide.east &&
                    std::max(a.second, b.second) >= wide.south &&
                    std::min(a.second, b.second) <= wide.north;
        if (!near) {
          drawing_run = false;
          continue;
        }
        if (!drawing_run) {
          data.moveTo(projection.projectUnwrapped(a.first + shift, a.second));
          drawing_run = true;
        }
        data.lineTo(projection.projectUnwrapped(b.first + shift, b.second));
      }
    }
  }
  return data.text();
}

// A step of the graticule that gives about four to eight lines over a span.
double graticuleStep(double spanDeg) {
  for (double step :
       {0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0}) {
    if (spanDeg / step <= 8) {
      return step;
    }
  }
  return 45;
}

// The decimals that show every multiple of a graticule step.
int stepDecimals(double step) {
  for (int decimals = 0; decimals < 3; ++decimals) {
    double scaled = step * std::pow(10.0, decimals);
    if (std::fabs(scaled - std::round(scaled)) < 1e-9) {
      return decimals;
    }
  }
  return 3;
}

std::string degreeLabel(double value, char positive, char negative, int decimals = -1) {
  double shown = std::fabs(value);
  if (decimals < 0) {
    decimals = std::fabs(shown - std::round(shown)) < 1e-9 ? 0 : 1;
  }
  std::string number = fmt::format("{:.{}f}", shown, decimals);
  if (shown < 0.5 * std::pow(10.0, -decimals)) {
    return "0°";
  }
  return number + "°" + (value > 0 ? positive : negative);
}

// "HH:MM" of a number of minutes from 0 h, within the day.
std::string clockText(long minutes) {
  long m = ((minutes % 1440) + 1440) % 1440;
  return fmt::format("{:02d}:{:02d}", m / 60, m % 60);
}

void writeGraticule(std::ostream& out, const MapProjection& projection) {
  GeoBox box = projection.box();
  double left = projection.frameLeft(), top = projection.frameTop();
  double right = left + projection.frameWidth(), bottom = top + projection.frameHeight();
  double lonStep = graticuleStep(box.east - box.west);
  double latStep = graticuleStep(box.north - box.south);
  int lonDecimals = stepDecimals(lonStep), latDecimals = stepDecimals(latStep);
  std::string lines;
  std::string labels;
  for (double k = std::ceil(box.west / lonStep - 1e-9); k * lonStep <= box.east + 1e-9; ++k) {
    double lon = k * lonStep;
    double x = projection.projectUnwrapped(lon, 0).x;
    fmt::format_to(std::back_inserter(lines), "M{:.1f} {:.1f}V{:.1f}", x, top, bottom);
    double shown = std::remainder(lon, 360.0);
    fmt::format_to(std::back_inserter(labels),
                   "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x,
                   bottom + 16, degreeLabel(shown == -180 ? 180 : shown, 'E', 'W', lonDecimals));
  }
  for (double k = std::ceil(box.south / latStep - 1e-9); k * latStep <= box.north + 1e-9; ++k) {
    double lat = k * latStep;
    double y = projection.project(projection.centralLongitude(), lat).y;
    fmt::format_to(std::back_inserter(lines), "M{:.1f} {:.1f}H{:.1f}", left, y, right);
    fmt::format_to(std::back_inserter(labels),
                   "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n", left - 6,
                   y + 4, degreeLabel(lat, 'N', 'S', latDecimals));
  }
  fmt::print(
      out,
      "<path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"0.6\" stroke-opacity=\"0.7\" "
      "clip-path=\"url(#quadro)\"/>\n",
      lines, kGraticule);
  fmt::print(out, "<g font-family=\"{}\" font-size=\"11\" fill=\"#33414d\">\n{}</g>\n", kFont,
             labels);
}

// The picture points of a segment: its longitudes unwrapped one from the
// next (so it never jumps across the picture), drawn at each shift of 360
// degrees that brings it into the region (a map of the whole Earth cuts it
// at its edge, and the rest comes in on the other side).
std::vector<std::vector<PixelPoint>> segmentCopies(const PathSegment& s,
                                                   const MapProjection& projection) {
  std::vector<double> longitudes;
  for (const PathVertex& v : s.vertices) {
    longitudes.push_back(longitudes.empty()
                             ? projection.unwrap(v.longitudeEast)
                             : longitudes.back() +
                                   std::remainder(v.longitudeEast - longitudes.back(), 360.0));
  }
  auto [west, east] = std::minmax_element(longitudes.begin(), longitudes.end());
  GeoBox box = projection.box();
  std::vector<std::vector<PixelPoint>> copies;
  for (double shift : {-360.0, 0.0, 360.0}) {
    if (*east + shift < box.west || *west + shift > box.east) {
      continue;
    }
    std::vector<PixelPoint>& points = copies.emplace_back();
    for (std::size_t i = 0; i < s.vertices.size(); ++i) {
      points.push_back(projection.projectUnwrapped(longitudes[i] + shift, s.vertices[i].latitude));
    }
  }
  return copies;
}

// The box a text takes in the picture, pixels.
struct Box {
  double x0, y0, x1, y1;
};

// The dash of the lines of the i-th observer height (the first solid).
std::string heightDash(std::size_t index, LineKind line) {
  static const char* const kDashes[] = {"", "10 4", "3 3", "14 3 3 3"};
  if (index == 0) {
    return line == LineKind::Central ? "9 4" : "";
  }
  return kDashes[std::min<std::size_t>(index, 3)];
}

std::string lineStyle(LineKind line, bool above, std::size_t heightIndex) {
  if (!above) {
    return "stroke-width=\"1.4\" stroke-dasharray=\"1.5 4\" stroke-opacity=\"0.55\"";
  }
  std::string dash = heightDash(heightIndex, line);
  std::string style = line == LineKind::Central ? "stroke-width=\"2\"" : "stroke-width=\"2.6\"";
  if (!dash.empty()) {
    style += " stroke-dasharray=\"" + dash + "\"";
  }
  return style;
}

std::size_t heightIndexOf(const std::vector<double>& heights, double h) {
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (heights[i] == h) {
      return i;
    }
  }
  return 0;
}

// The picture's polylines of a segment, every copy that shows.
PathData segmentPath(const PathSegment& s, const MapProjection& projection) {
  PathData data;
  for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      i == 0 ? data.moveTo(points[i]) : data.lineTo(points[i]);
    }
  }
  return data;
}

void writeLines(std::ostream& out, const PathDocument& document, const MapProjection& projection) {
  std::vector<double> heights = documentHeights(document);
  // A region's map: the graze zone, kGrazeZoneKm either side of each limit
  // at the first height, as a band under the lines.
  if (document.region) {
    double bandPixels = 2 * kGrazeZoneKm * projection.pixelsPerDegree() / kKmPerDegree;
    for (const PathSegment& s : document.segments) {
      if (s.line == LineKind::Central || !s.aboveMinimum || s.heightMetres != heights.front()) {
        continue;
      }
      PathData data = segmentPath(s, projection);
      fmt::print(out,
                 "<path class=\"faixa-rasante\" d=\"{}\" fill=\"none\" stroke=\"{}\" "
                 "stroke-opacity=\"0.16\" stroke-width=\"{:.1f}\" stroke-linejoin=\"round\"/>\n",
                 data.text(), kGrazeSiteColour, bandPixels);
    }
  }
  // Below the minimum altitude first, then the limits, the central line on top.
  for (bool above : {false, true}) {
    for (LineKind line : {LineKind::Southern, LineKind::Northern, LineKind::Central}) {
      for (const PathSegment& s : document.segments) {
        if (s.line != line || s.aboveMinimum != above) {
          continue;
        }
        PathData data = segmentPath(s, projection);
        fmt::print(out,
                   "<path class=\"linha-{}\" data-altitude=\"{}\" d=\"{}\" fill=\"none\" "
                   "stroke=\"{}\" {} stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n",
                   lineName(line, s.disc), s.heightMetres, data.text(), colourOf(line, s.disc),
                   lineStyle(line, above, heightIndexOf(heights, s.heightMetres)));
      }
    }
  }
}

bool insideFrame(const MapProjection& projection, PixelPoint p, double margin = 0) {
  return p.x >= projection.frameLeft() - margin &&
         p.x <= projection.frameLeft() + projection.frameWidth() + margin &&
         p.y >= projection.frameTop() - margin &&
         p.y <= projection.frameTop() + projection.frameHeight() + margin;
}

// The side of a segment's picture polyline where the star is occulted: +1
// when it lies on the left of the line's direction (the normal (dy, -dx)
// in picture coordinates, y down), -1 on the right, 0 when the core cannot
// tell. Asked of the core at two sites 3 km on either side of the middle of
// the segment's visible part: the occulted one has the smaller |m|.
int occultedSide(const PathDocument& document, const PathSegment& s,
                 const std::vector<PixelPoint>& points, const MapProjection& projection) {
  const ElementSet* elements = lineElements(document, s.disc);
  if (elements == nullptr || s.vertices.size() < 2) {
    return 0;
  }
  std::vector<std::size_t> visible;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (insideFrame(projection, points[i])) {
      visible.push_back(i);
    }
  }
  std::size_t i = visible.empty() ? (points.size() - 1) / 2 : visible[visible.size() / 2];
  double dx = points[i + 1].x - points[i].x, dy = points[i + 1].y - points[i].y;
  double length = std::hypot(dx, dy);
  if (!(length > 0)) {
    return 0;
  }
  // The left normal in the picture, turned into east and north on the ground.
  double east = dy / length, north = dx / length;
  const PathVertex& v = s.vertices[i];
  double cosLat = std::max(1e-6, std::cos(v.latitude * DR));
  double m[2];
  for (int k = 0; k < 2; ++k) {
    double sign = k == 0 ? 1 : -1;
    companion::GeoSite site{"", v.latitude + sign * 3 * north / kKmPerDegree,
                            v.longitudeEast + sign * 3 * east / (kKmPerDegree * cosLat),
                            s.heightMetres};
    LocalCircumstances local =
        computeLocalCircumstances(*elements, companion::toObserverSite(site));
    m[k] = std::isfinite(local.m) ? std::fabs(local.m) : 1e9;
  }
  if (!(m[0] < 1e9 && m[1] < 1e9) || m[0] == m[1]) {
    return 0;
  }
  return m[0] < m[1] ? 1 : -1;
}

bool segmentShows(const PathSegment& s, const MapProjection& projection) {
  for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
    for (PixelPoint p : points) {
      if (insideFrame(projection, p)) {
        return true;
      }
    }
  }
  return false;
}

// Whether a line shows in the frame: of the first height with the star up,
// or of any height at all.
bool lineShows(const PathDocument& document, const MapProjection& projection, LineKind line,
               bool firstHeightStarUp) {
  double first = documentHeights(document).front();
  return std::any_of(document.segments.begin(), document.segments.end(), [&](const PathSegment& s) {
    return s.line == line && (!firstHeightStarUp || (s.heightMetres == first && s.aboveMinimum)) &&
           segmentShows(s, projection);
  });
}

// Short strokes leaning off the occulted side of a limit, every 9 pixels
// along it, in a pale shade of its colour.
void writeHatching(std::ostream& out, const PathDocument& document,
                   const MapProjection& projection) {
  bool north = lineShows(document, projection, LineKind::Northern, true);
  bool south = lineShows(document, projection, LineKind::Southern, true);
  if (north == south) {
    return;  // both limits bound the path, or none shows
  }
  LineKind lone = north ? LineKind::Northern : LineKind::Southern;
  double first = documentHeights(document).front();
  std::string strokes;
  for (const PathSegment& s : document.segments) {
    if (s.line != lone || s.heightMetres != first || !s.aboveMinimum) {
      continue;
    }
    for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
      int side = occultedSide(document, s, points, projection);
      if (side == 0) {
        continue;
      }
      double carried = 0;
      for (std::size_t i = 1; i < points.size(); ++i) {
        double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        double length = std::hypot(dx, dy);
        if (!(length > 0)) {
          continue;
        }
        double ux = dx / length, uy = dy / length;
        double nx = side * uy, ny = -side * ux;
        for (double at = 9 - carried; at <= length; at += 9) {
          PixelPoint p{points[i - 1].x + ux * at, points[i - 1].y + uy * at};
          if (!insideFrame(projection, p, 20)) {
            continue;
          }
          PixelPoint a{p.x + 4 * nx, p.y + 4 * ny};
          PixelPoint b{p.x + 13 * nx - 5 * ux, p.y + 13 * ny - 5 * uy};
          fmt::format_to(std::back_inserter(strokes), "M{:.1f} {:.1f}L{:.1f} {:.1f}", a.x, a.y, b.x,
                         b.y);
        }
        carried = std::fmod(carried + length, 9.0);
      }
    }
  }
  fmt::print(out,
             "<path class=\"lado-ocultado\" d=\"{}\" stroke=\"{}\" stroke-width=\"1.3\" "
             "stroke-opacity=\"0.45\" fill=\"none\"/>\n",
             strokes, colourOf(lone));
}

// The interval of the UT ticks, minutes: the shortest of 1, 2, 5, 10, 15,
// 30 and 60 minutes that puts ticks 24 pixels apart or more along the
// first height's lines as they show.
int tickMinutes(const PathDocument& document, const MapProjection& projection) {
  double pixels = 0, minutes = 0;
  double first = documentHeights(document).front();
  for (const PathSegment& s : document.segments) {
    if (s.heightMetres != first || !s.aboveMinimum) {
      continue;
    }
    for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
      for (std::size_t i = 1; i < points.size(); ++i) {
        if (insideFrame(projection, points[i]) && insideFrame(projection, points[i - 1])) {
          pixels += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
          minutes += std::fabs(s.vertices[i].ut - s.vertices[i - 1].ut) * 60;
        }
      }
    }
  }
  if (!(minutes > 0) || !std::isfinite(pixels / minutes)) {
    return 10;
  }
  for (int interval : {1, 2, 5, 10, 15, 30}) {
    if (pixels / minutes * interval >= 24) {
      return interval;
    }
  }
  return 60;
}

// A darker shade of a line's colour for the ticks across the limits.
const char* tickColourOf(LineKind line) {
  switch (line) {
    case LineKind::Northern:
      return "#7f1011";
    case LineKind::Southern:
      return "#173f5f";
    case LineKind::Central:
      break;
  }
  return kCentralColour;
}

// Ticks across each line of the first height at every `interval` minutes
// of UT, labelled HH:MM when there is room beside the last label: above
// the central line, on the side away from the path for a limit.
void writeTicks(std::ostream& out, const PathDocument& document, const MapProjection& projection,
                int interval, std::vector<Box>& labelBoxes) {
  double first = documentHeights(document).front();
  double perHour = 60.0 / interval;
  std::string labels;
  for (LineKind line : {LineKind::Northern, LineKind::Southern, LineKind::Central}) {
    std::string ticks;
    for (const PathSegment& s : document.segments) {
      if (s.line != line || !s.aboveMinimum || s.heightMetres != first) {
        continue;
      }
      for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
        int side = line == LineKind::Central ? 0 : occultedSide(document, s, points, projection);
        PixelPoint lastLabel{-1e9, -1e9};
        for (std::size_t i = 1; i < s.vertices.size(); ++i) {
          const PathVertex& a = s.vertices[i - 1];
          const PathVertex& b = s.vertices[i];
          double lo = std::min(a.ut, b.ut) * perHour;
          double hi = std::max(a.ut, b.ut) * perHour;
          if (!(std::fabs(lo) < kMaxTickUt * perHour && std::fabs(hi) < kMaxTickUt * perHour &&
                hi - lo < kMaxTicksPerStep)) {
            continue;  // no sensible clock on elements beyond any real event
          }
          for (double k = std::ceil(lo); k <= hi && hi > lo; ++k) {
            if (k == lo && i > 1) {
              continue;  // already ticked at the end of the step before
            }
            double f = (k / perHour - a.ut) / (b.ut - a.ut);
            PixelPoint pa = points[i - 1];
            PixelPoint pb = points[i];
            double dx = pb.x - pa.x, dy = pb.y - pa.y;
            double length = std::hypot(dx, dy);
            if (!(length > 0)) {
              continue;
            }
            PixelPoint p{pa.x + f * dx, pa.y + f * dy};
            if (!insideFrame(projection, p, 30)) {
              continue;
            }
            double nx = -dy / length, ny = dx / length;
            if (side != 0) {
              // Away from the occulted side: the left normal is (dy, -dx).
              double awayX = -side * dy / length, awayY = side * dx / length;
              nx = awayX, ny = awayY;
            } else if (ny > 0) {
              nx = -nx, ny = -ny;  // labels above the line
            }
            fmt::format_to(std::back_inserter(ticks), "M{:.1f} {:.1f}L{:.1f} {:.1f}",
                           p.x - kTickHalfLength * nx, p.y - kTickHalfLength * ny,
                           p.x + kTickHalfLength * nx, p.y + kTickHalfLength * ny);
            PixelPoint at{p.x + 18 * nx, p.y + 18 * ny};
            bool roomy = at.x >= projection.frameLeft() + 16 &&
                         at.x <= projection.frameLeft() + projection.frameWidth() - 16 &&
                         at.y >= projection.frameTop() + 10 &&
                         at.y <= projection.frameTop() + projection.frameHeight() - 6;
            if (roomy && std::hypot(p.x - lastLabel.x, p.y - lastLabel.y) >= kTickLabelSpacing) {
              fmt::format_to(std::back_inserter(labels),
                             "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n",
                             at.x, at.y + 4, clockText(std::lround(k) * interval));
              labelBoxes.push_back({at.x - 16, at.y - 6, at.x + 16, at.y + 6});
              lastLabel = p;
            }
          }
        }
      }
    }
    fmt::print(out,
               "<path class=\"marcas-{}\" d=\"{}\" stroke=\"{}\" stroke-width=\"1.6\" "
               "fill=\"none\"/>\n",
               lineName(line), ticks, tickColourOf(line));
  }
  fmt::print(out,
             "<g font-family=\"{}\" font-size=\"10.5\" fill=\"#1d2b1f\" stroke=\"#ffffff\" "
             "stroke-width=\"3\" "
             "stroke-opacity=\"0.8\" paint-order=\"stroke\">\n{}</g>\n",
             kFont, labels);
}

// The instant the sky is shown for: the middle of the first height's lines
// that show with the star up (of all of them when none shows): t hours
// from T0 and UT hours. No value without lines.
struct MidInstant {
  double t, ut;
};

std::optional<MidInstant> midInstant(const PathDocument& document,
                                     const MapProjection& projection) {
  double first = documentHeights(document).front();
  for (bool onlyShown : {true, false}) {
    double lo = 1e300, hi = -1e300, tLo = 0, tHi = 0;
    for (const PathSegment& s : document.segments) {
      if (s.heightMetres != first || !s.aboveMinimum) {
        continue;
      }
      for (const PathVertex& v : s.vertices) {
        if (onlyShown &&
            !insideFrame(projection, projection.project(v.longitudeEast, v.latitude))) {
          continue;
        }
        if (v.ut < lo) {
          lo = v.ut, tLo = v.t;
        }
        if (v.ut > hi) {
          hi = v.ut, tHi = v.t;
        }
      }
    }
    if (lo <= hi && std::isfinite(lo) && std::isfinite(hi)) {
      return MidInstant{(tLo + tHi) / 2, (lo + hi) / 2};
    }
  }
  return std::nullopt;
}

// The path data of where a body stands below its cap's altitude, within
// the frame: with the even-odd rule, the frame less the cap.
std::string outsideCapPath(const SkyCap& cap, const MapProjection& projection) {
  GeoBox box = projection.box();
  GeoPoints edge = capEdge(cap, 1);
  double turn = edge.back().first - edge.front().first;
  bool northPole = 90 - cap.latitude < cap.radiusDeg;
  bool southPole = 90 + cap.latitude < cap.radiusDeg;
  PathData data;
  if (!(northPole && southPole)) {
    // The frame first: the cap's outline then takes the cap out of it.
    double l = projection.frameLeft(), t = projection.frameTop();
    double r = l + projection.frameWidth(), b = t + projection.frameHeight();
    data.moveTo({l, t});
    data.lineTo({r, t});
    data.lineTo({r, b});
    data.lineTo({l, b});
    data.close();
  }
  if (std::fabs(turn) > 180) {
    // Around one pole: the outline closed along the pole, repeated every
    // 360 degrees across the frame.
    double pole = northPole ? 90 : -90;
    edge.emplace_back(edge.back().first, pole);
    edge.emplace_back(edge.front().first, pole);
  }
  double west = 1e9, east = -1e9;
  for (const auto& p : edge) {
    west = std::min(west, p.first), east = std::max(east, p.first);
  }
  double shift0 = std::floor((box.west - west) / 360) * 360;
  for (double shift = shift0; west + shift <= box.east + 360; shift += 360) {
    if (east + shift < box.west - 1 || west + shift > box.east + 1) {
      continue;
    }
    for (std::size_t i = 0; i < edge.size(); ++i) {
      PixelPoint q = projection.projectUnwrapped(edge[i].first + shift, edge[i].second);
      i == 0 ? data.moveTo(q) : data.lineTo(q);
    }
    data.close();
  }
  return data.text();
}

// The Sun's day, twilights and night, and the Moon below the horizon, at
// the middle instant; nothing without a date.
void writeSky(std::ostream& out, const PathDocument& document, const MapProjection& projection,
              const std::optional<MidInstant>& mid) {
  if (!document.day || !mid) {
    return;
  }
  double jd = companion::julianDay(*document.day, mid->ut);
  out << "<g class=\"ceu\" clip-path=\"url(#quadro)\">\n";
  for (double altitude : {-0.833, -6.0, -12.0, -18.0}) {
    fmt::print(out,
               "<path class=\"sol-abaixo-de\" data-altitude-sol=\"{}\" d=\"{}\" fill=\"{}\" "
               "fill-opacity=\"{}\" fill-rule=\"evenodd\"/>\n",
               altitude, outsideCapPath(sunCap(jd, altitude), projection), kShadeColour,
               kShadeOpacity);
  }
  if (document.elements != nullptr) {
    fmt::print(out,
               "<path class=\"lua-abaixo\" d=\"{}\" fill=\"url(#lua-abaixo)\" "
               "fill-rule=\"evenodd\"/>\n",
               outsideCapPath(moonCap(*document.elements, mid->t), projection));
  }
  out << "</g>\n";
}

// A bar of a round number of km (1, 2 or 5 times a power of ten) about a
// fifth of the frame wide, at the frame's lower left, true along the
// meridians and the standard parallel.
void writeScaleBar(std::ostream& out, const MapProjection& projection) {
  double pixelsPerKm = projection.pixelsPerDegree() / kKmPerDegree;
  double target = projection.frameWidth() / 5 / pixelsPerKm;
  double power = std::pow(10.0, std::floor(std::log10(target)));
  double km = power;
  for (double f : {1.0, 2.0, 5.0, 10.0}) {
    if (f * power <= target) {
      km = f * power;
    }
  }
  double width = km * pixelsPerKm;
  double x = projection.frameLeft() + 14;
  double y = projection.frameTop() + projection.frameHeight() - 16;
  std::string text = km >= 1 ? fmt::format("{:g} km", km) : fmt::format("{:g} m", km * 1000);
  fmt::print(out,
             "<g class=\"escala\" font-family=\"{}\" font-size=\"11\" fill=\"#1f2a33\">"
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"30\" fill=\"#ffffff\" "
             "fill-opacity=\"0.8\"/>"
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"5\" fill=\"#1f2a33\"/>"
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"5\" fill=\"#ffffff\" "
             "stroke=\"#1f2a33\" stroke-width=\"0.8\"/>"
             "<text x=\"{:.1f}\" y=\"{:.1f}\">0</text>"
             "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text></g>\n",
             kFont, x - 8, y - 20, width + 16, x, y, width / 2, x + width / 2, y, width / 2, x,
             y - 5, x + width, y - 5, text);
}

// The fill of a site's disc: what it sees, occulted or not; grey when the
// star is below the minimum altitude or there is no answer. The graze zone
// is drawn as a band about the limits and as a ring about the sites in it.
const char* siteFill(const MapSite& m) {
  if (m.zone == SiteZone::BelowMinimum || m.zone == SiteZone::NoResult) {
    return kNoSiteResultColour;
  }
  return m.result.outcome == companion::SiteOutcome::Occulted ? kOccultedSiteColour
                                                              : kNotOccultedSiteColour;
}

std::string siteRing(const MapSite& m) {
  return m.zone == SiteZone::Graze
             ? fmt::format("stroke=\"{}\" stroke-width=\"2.4\"", kGrazeSiteColour)
             : std::string("stroke=\"#1f2a33\" stroke-width=\"1.2\"");
}

// The sites inside the frame: a disc coloured by what the site sees, and
// its name beside it unless it would cover a marker or a label.
void writeSites(std::ostream& out, const PathDocument& document, const MapProjection& projection,
                std::vector<Box> taken) {
  if (document.sites.empty()) {
    return;
  }
  // The markers first: a name is written only where it covers no marker,
  // no tick label (`taken` on entry) and no name written before.
  std::vector<std::pair<std::size_t, PixelPoint>> shown;
  std::string markers, labels;
  for (std::size_t i = 0; i < document.sites.size(); ++i) {
    const MapSite& m = document.sites[i];
    PixelPoint p = projection.project(m.site.longitudeEast, m.site.latitude);
    if (!insideFrame(projection, p)) {
      continue;
    }
    fmt::format_to(std::back_inserter(markers),
                   "<circle class=\"local\" data-n=\"{}\" data-lon=\"{:.6f}\" data-lat=\"{:.6f}\" "
                   "data-zona=\"{}\" data-resultado=\"{}\" cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"5\" "
                   "fill=\"{}\" {}/>\n",
                   i + 1, m.site.longitudeEast, m.site.latitude, zoneName(m.zone),
                   companion::outcomeName(m.result.outcome), p.x, p.y, siteFill(m), siteRing(m));
    taken.push_back({p.x - 6, p.y - 6, p.x + 6, p.y + 6});
    shown.emplace_back(i, p);
  }
  for (const auto& [i, p] : shown) {
    const MapSite& m = document.sites[i];
    std::string name = utf8Text(m.site.name.empty() ? std::to_string(i + 1) : m.site.name);
    double width = 6.2 * static_cast<double>(std::min<std::size_t>(name.size(), 40)) + 4;
    Box box{p.x + 8, p.y - 8, p.x + 8 + width, p.y + 5};
    bool free = std::none_of(taken.begin(), taken.end(), [&](const Box& b) {
      return box.x0 < b.x1 && b.x0 < box.x1 && box.y0 < b.y1 && b.y0 < box.y1;
    });
    if (free) {
      taken.push_back(box);
      fmt::format_to(std::back_inserter(labels), "<text x=\"{:.1f}\" y=\"{:.1f}\">{}</text>\n",
                     p.x + 8, p.y + 4, xmlEscape(name));
    }
  }
  fmt::print(out, "<g>\n{}</g>\n", markers);
  fmt::print(out,
             "<g font-family=\"{}\" font-size=\"10.5\" fill=\"#1f2a33\" stroke=\"#ffffff\" "
             "stroke-width=\"3\" stroke-opacity=\"0.8\" paint-order=\"stroke\">\n{}</g>\n",
             kFont, labels);
}

// A UT for the eye: the ISO text when the date is known, else h:mm:ss from
// 0 h of the day of T0 (negative, or 24 and more, as it falls).
std::string legendTime(const PathDocument& document, double ut) {
  if (document.day) {
    return utText(document, ut);
  }
  if (!(std::fabs(ut) < kMaxTickUt)) {
    return fmt::format("{:.7f} h", ut);
  }
  long seconds = std::lround(ut * 3600);
  long whole = seconds < 0 ? -seconds : seconds;
  return fmt::format("{}{:02d}:{:02d}:{:02d}", seconds < 0 ? "-" : "", whole / 3600,
                     whole / 60 % 60, whole % 60);
}

// A contact's UT in the table: the time of day of the ISO text (the table's
// heading gives the date), else as the legend writes it.
std::string tableTime(const PathDocument& document, double ut) {
  if (!std::isfinite(ut)) {
    return "-";
  }
  std::string text = legendTime(document, ut);
  std::size_t at = text.find('T');
  if (document.day && at != std::string::npos) {
    text = text.substr(at + 1);
    if (!text.empty() && text.back() == 'Z') {
      text.pop_back();
    }
  }
  return text;
}

// The sites and their contacts, one row each, at the right of the map.
void writeSiteTable(std::ostream& out, const PathDocument& document,
                    const MapProjection& projection) {
  if (document.sites.empty()) {
    return;
  }
  double x = kTableLeft, y = kFrameTop + 14;
  fmt::print(out,
             "<g class=\"tabela-locais\" font-family=\"{}\" font-size=\"11\" fill=\"#1f2a33\">\n",
             kFont);
  fmt::print(
      out, "<text x=\"{}\" y=\"{}\" font-size=\"13\" font-weight=\"bold\">Locais ({}){}</text>\n",
      x, y, document.sites.size(),
      document.day ? ", TU de " + companion::formatIsoDate(*document.day) + " (±1 dia)" : "");
  y += 20;
  const double columns[] = {0, 28, 196, 290, 390, 474, 534};
  const char* headings[] = {"nº", "local", "vê", "imersão", "emersão", "km lim.±", "alt."};
  for (int c = 0; c < 7; ++c) {
    fmt::print(out, "<text x=\"{}\" y=\"{}\" font-weight=\"bold\">{}</text>\n", x + columns[c], y,
               headings[c]);
  }
  y += 4;
  fmt::print(out, "<path d=\"M{} {}h{}\" stroke=\"#4b5a66\" stroke-width=\"0.8\"/>\n", x, y,
             kTableWidth - 12);
  bool anyOutside = false;
  for (std::size_t i = 0; i < document.sites.size(); ++i) {
    const MapSite& m = document.sites[i];
    y += kTableRow;
    std::string name = utf8Text(m.site.name);
    if (name.size() > 26) {
      std::size_t cut = 25;
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
      }
      name = name.substr(0, cut) + "…";
    }
    bool outside =
        !insideFrame(projection, projection.project(m.site.longitudeEast, m.site.latitude));
    anyOutside = anyOutside || outside;
    if (outside) {
      name += " *";
    }
    const companion::SiteResult& r = m.result;
    bool contacts = r.hasContacts;
    std::string altitude =
        contacts ? fmt::format("{:.1f}°", r.local.immersion.apparentAlt)
                 : (r.hasMaximum ? fmt::format("{:.1f}°", r.local.maximum.apparentAlt) : "-");
    std::string cells[] = {
        std::to_string(i + 1),
        name,
        std::string(zoneName(m.zone)),
        contacts ? tableTime(document, r.local.immersion.ut)
                 : (r.hasMaximum ? "máx. " + tableTime(document, r.local.maximum.ut) : "-"),
        contacts ? tableTime(document, r.local.emersion.ut) : "",
        std::isfinite(m.limitDistanceKm) ? fmt::format("{:+.2f}", m.limitDistanceKm) : "-",
        altitude};
    fmt::print(out, "<circle cx=\"{}\" cy=\"{}\" r=\"4\" fill=\"{}\" {}/>\n", x + columns[2] - 8,
               y - 4, siteFill(m), siteRing(m));
    for (int c = 0; c < 7; ++c) {
      fmt::print(out, "<text x=\"{}\" y=\"{}\">{}</text>\n", x + columns[c], y,
                 xmlEscape(cells[c]));
    }
  }
  y += kTableRow;
  fmt::print(out,
             "<text x=\"{}\" y=\"{}\" fill=\"#4a5560\">km lim.±: distância ao limite mais "
             "próximo, + dentro da sombra, − fora{}</text>\n",
             x, y, anyOutside ? "; * fora do mapa" : "");
  out << "</g>\n";
}

std::string heightsText(const std::vector<double>& heights) {
  std::string text;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    text += (i == 0                    ? ""
             : i + 1 == heights.size() ? " e "
                                       : ", ") +
            fmt::format("{:g}", heights[i]);
  }
  return text + " m";
}

double writeLegend(std::ostream& out, const PathDocument& document, const MapProjection& projection,
                   double top, MapDetail detail, int interval,
                   const std::optional<MidInstant>& mid) {
  std::vector<double> heights = documentHeights(document);
  std::string parallelText =
      degreeLabel(std::round(projection.standardParallel() * 10) / 10, 'N', 'S');
  double first = 1e300, last = -1e300;
  bool anyBelow = false;
  for (const PathSegment& s : document.segments) {
    anyBelow = anyBelow || (!s.aboveMinimum && segmentShows(s, projection));
    if (!s.aboveMinimum) {
      continue;
    }
    for (const PathVertex& v : s.vertices) {
      // A region's map gives the times of the lines within it.
      if (document.region &&
          !insideFrame(projection, projection.project(v.longitudeEast, v.latitude))) {
        continue;
      }
      first = std::min(first, v.ut);
      last = std::max(last, v.ut);
    }
  }
  std::string span =
      first <= last
          ? fmt::format("{} a {}", legendTime(document, first), legendTime(document, last))
          : std::string("nenhuma linha com a estrela acima da altitude mínima");
  if (first <= last && !document.day) {
    span += " (horas desde 0 h TU do dia de T0; data desconhecida)";
  }
  double x = kFrameLeft;
  fmt::print(out, "<g font-family=\"{}\" fill=\"#1f2a33\">\n", kFont);
  fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"16\" font-weight=\"bold\">{}</text>\n", x,
             top + 22, xmlEscape(document.title));
  fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12.5\">{}: {}</text>\n", x, top + 42,
             subjectLabel(document), xmlEscape(document.star.empty() ? "-" : document.star));
  fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12.5\">TU: {}</text>\n", x, top + 60,
             xmlEscape(span));
  fmt::print(out,
             "<text x=\"{}\" y=\"{}\" font-size=\"11\" fill=\"#4a5560\">Observador a {} de "
             "altitude{}; estrela acima de {}°. "
             "Longitudes positivas a leste. Projeção equirretangular, paralelo-padrão {}. Terra: "
             "Natural Earth {}.</text>\n",
             x, top + 78, heightsText(heights),
             heights.size() > 1 ? " (uma linha por altitude)" : "", document.options.minAltitudeDeg,
             parallelText, detailName(detail));
  std::string sky;
  if (!document.day) {
    sky = "Dia e noite não sombreados: data desconhecida (--data).";
  } else if (mid) {
    sky = fmt::format(
        "Céu às {} (meio do evento no mapa): dia, crepúsculos (Sol a -0,8°, -6°, -12°, -18°) e "
        "noite, cada vez mais escuros; hachura: Lua abaixo do horizonte.",
        legendTime(document, mid->ut));
  }
  fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"11\" fill=\"#4a5560\">{}</text>\n", x,
             top + 94, xmlEscape(sky));
  // Coasts coarser than the region: said, with where to find the streets.
  double below = 0;
  if (document.region && coastCoarserThan(projection.box(), detail)) {
    fmt::print(out,
               "<text class=\"costa\" x=\"{}\" y=\"{}\" font-size=\"11\" fill=\"#4a5560\">"
               "Costa: Natural Earth {}, ±{:g} km, só como linha (o mar não é pintado: cobriria "
               "terra nesta escala). Para ruas e acessos, abra o KML ou o GPX (--formato kml, "
               "gpx) num mapa de ruas.</text>\n",
               x, top + 110, detailName(detail), coastAccuracyKm(detail));
    below = 16;
  }
  // The keys, in a row below.
  struct Key {
    std::string label;
    std::string colour;
    std::string style;
  };
  // A key for each line that shows in the frame.
  auto has = [&](LineKind line) { return lineShows(document, projection, line, false); };
  std::vector<Key> keys;
  std::string tickText = fmt::format("marcas a cada {} min de TU", interval);
  // Each line by its own name and colour (a disc's two pairs of limits
  // apart).
  for (const DocumentLine& l : documentLines(document)) {
    bool shows =
        std::any_of(document.segments.begin(), document.segments.end(), [&](const PathSegment& s) {
          return s.line == l.line && s.disc == l.disc && segmentShows(s, projection);
        });
    if (shows) {
      keys.push_back({lineTitle(l.line, l.disc), colourOf(l.line, l.disc),
                      l.line == LineKind::Central ? "stroke-width=\"2\" stroke-dasharray=\"9 4\""
                                                  : "stroke-width=\"2.6\""});
    }
  }
  if (document.region && (has(LineKind::Northern) || has(LineKind::Southern))) {
    keys.push_back({"Faixa rasante (5 km de cada lado de um limite)", kGrazeSiteColour,
                    "stroke-width=\"9\" stroke-opacity=\"0.16\""});
  }
  if (anyBelow) {
    keys.push_back({"Estrela abaixo da altitude mínima", "#7a7a7a",
                    "stroke-width=\"1.4\" stroke-dasharray=\"1.5 4\" stroke-opacity=\"0.8\""});
  }
  for (std::size_t i = 1; i < heights.size(); ++i) {
    keys.push_back(
        {fmt::format("{:g} m", heights[i]), "#4a5560",
         "stroke-width=\"2.2\" stroke-dasharray=\"" + heightDash(i, LineKind::Northern) + "\""});
  }
  double kx = x;
  double ky = top + 116 + below;
  auto advance = [&](const std::string& label) {
    kx += 42 + 6.8 * static_cast<double>(label.size()) + 22;
    if (kx > kWidth - 200) {
      kx = x;
      ky += 20;
    }
  };
  bool anyLine = has(LineKind::Northern) || has(LineKind::Southern) || has(LineKind::Central);
  if (anyLine) {
    std::string text = heights.size() > 1
                           ? fmt::format("{} (linhas de {:g} m)", tickText, heights.front())
                           : tickText;
    fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12\">{}</text>\n", kx, ky + 4, text);
    advance(text);
  }
  for (const Key& k : keys) {
    fmt::print(out, "<path d=\"M{} {}h34\" stroke=\"{}\" {} fill=\"none\"/>\n", kx, ky, k.colour,
               k.style);
    fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12\">{}</text>\n", kx + 42, ky + 4,
               k.label);
    advance(k.label);
  }
  if (!document.sites.empty()) {
    struct SiteKey {
      const char* label;
      const char* fill;
      const char* ring;
    } siteKeys[] = {
        {"Local: ocultada", kOccultedSiteColour, "#1f2a33"},
        {"Local: não ocultada", kNotOccultedSiteColour, "#1f2a33"},
        {"Local: estrela abaixo da altitude mínima", kNoSiteResultColour, "#1f2a33"},
        {"contorno: na faixa rasante (a até 5 km de um limite)", kNotOccultedSiteColour,
         kGrazeSiteColour},
    };
    for (const SiteKey& k : siteKeys) {
      fmt::print(out,
                 "<circle cx=\"{}\" cy=\"{}\" r=\"5\" fill=\"{}\" stroke=\"{}\" "
                 "stroke-width=\"{}\"/>\n",
                 kx + 17, ky, k.fill, k.ring, k.ring == kGrazeSiteColour ? 2.4 : 1.2);
      fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12\">{}</text>\n", kx + 42, ky + 4,
                 xmlEscape(k.label));
      advance(k.label);
    }
  }
  out << "</g>\n";
  return ky + 20;
}

double frameHeightFor(const PathDocument& document) {
  if (!document.region) {
    return kFrameMaxHeight;
  }
  const GeoBox& r = *document.region;
  double cosMiddle = std::max(0.2, std::cos((r.south + r.north) / 2 * DR));
  double aspect = (r.north - r.south) / std::max(1e-9, (r.east - r.west) * cosMiddle);
  return std::clamp(kFrameWidth * aspect, kRegionFrameMinHeight, kRegionFrameMaxHeight);
}

}  // namespace

GeoBox mapRegion(const PathDocument& document) {
  if (document.region) {
    return *document.region;
  }
  std::vector<double> longitudes;
  double south = 90, north = -90;
  for (const PathSegment& s : document.segments) {
    for (const PathVertex& v : s.vertices) {
      longitudes.push_back(std::remainder(v.longitudeEast, 360.0));
      south = std::min(south, v.latitude);
      north = std::max(north, v.latitude);
    }
  }
  if (longitudes.empty()) {
    return {-180, 180, -90, 90};
  }
  // The region is the circle of longitudes less its widest gap.
  std::sort(longitudes.begin(), longitudes.end());
  double gap = longitudes.front() + 360 - longitudes.back();
  double west = longitudes.front(), east = longitudes.back();
  for (std::size_t i = 1; i < longitudes.size(); ++i) {
    if (longitudes[i] - longitudes[i - 1] > gap) {
      gap = longitudes[i] - longitudes[i - 1];
      west = longitudes[i];
      east = longitudes[i - 1] + 360;
    }
  }
  double lonMargin = std::max(3.0, (east - west) / 5);
  double latMargin = std::max(3.0, (north - south) / 5);
  west -= lonMargin, east += lonMargin, south -= latMargin, north += latMargin;
  if (east - west < 14) {
    double c = (east + west) / 2;
    west = c - 7, east = c + 7;
  }
  if (north - south < 9) {
    double c = (north + south) / 2;
    south = c - 4.5, north = c + 4.5;
  }
  if (east - west > 360) {
    double c = (east + west) / 2;
    west = c - 180, east = c + 180;
  }
  return {west, east, std::max(-90.0, south), std::min(90.0, north)};
}

MapProjection mapProjection(const PathDocument& document) {
  return MapProjection(mapRegion(document), kFrameLeft, kFrameTop, kFrameWidth,
                       frameHeightFor(document));
}

bool regionShowsLimit(const PathDocument& document) {
  if (!document.region) {
    return false;
  }
  MapProjection projection = mapProjection(document);
  return lineShows(document, projection, LineKind::Northern, true) ||
         lineShows(document, projection, LineKind::Southern, true);
}

void writeSvg(std::ostream& out, const PathDocument& document, const GrazeProfile* profile) {
  MapProjection projection = mapProjection(document);
  double left = projection.frameLeft(), top = projection.frameTop();
  double width = projection.frameWidth(), height = projection.frameHeight();
  MapDetail detail = detailFor(projection.box());
  int interval = tickMinutes(document, projection);
  std::optional<MidInstant> mid = midInstant(document, projection);
  double scaleX = projection.pixelsPerDegreeLongitude();
  PixelPoint centre =
      projection.project(projection.centralLongitude(), projection.centralLatitude());

  // The legend is written to a buffer first: its height sets the picture's.
  std::ostringstream legend;
  double legendBottom =
      writeLegend(legend, document, projection, top + height + 28, detail, interval, mid);
  double pictureWidth = document.sites.empty() ? kWidth : kTableLeft + kTableWidth;
  double tableBottom =
      document.sites.empty()
          ? 0
          : kFrameTop + 14 + 24 + kTableRow * static_cast<double>(document.sites.size() + 1) + 16;
  double legendEnd = std::max(top + height + 28 + kLegendHeight, legendBottom + 10);
  // The graze profile's panel under the legend, the site table (if any)
  // beside it at the right.
  double panelTop = std::ceil(legendEnd);
  if (profile != nullptr) {
    legendEnd = panelTop + kGrazeProfileHeight + 10;
  }
  double pictureHeight = std::ceil(std::max(legendEnd, tableBottom));

  fmt::print(out,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1:.0f}\" "
             "viewBox=\"0 0 {0} {1:.0f}\" "
             "data-projecao=\"equirretangular\" data-lon0=\"{2:.9f}\" data-lat0=\"{3:.9f}\" "
             "data-escala-x=\"{4:.9f}\" data-escala-y=\"{5:.9f}\" data-cx=\"{6:.6f}\" "
             "data-cy=\"{7:.6f}\">\n",
             pictureWidth, pictureHeight, projection.centralLongitude(),
             projection.centralLatitude(), scaleX, projection.pixelsPerDegree(), centre.x,
             centre.y);
  fmt::print(out, "<title>{}</title>\n", xmlEscape(document.title));
  fmt::print(out,
             "<defs><clipPath id=\"quadro\"><rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" "
             "height=\"{:.1f}\"/>"
             "</clipPath>"
             "<pattern id=\"lua-abaixo\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
             "patternTransform=\"rotate(45)\"><path d=\"M0 0V8\" stroke=\"#555555\" "
             "stroke-width=\"1.2\" stroke-opacity=\"0.5\"/></pattern></defs>\n",
             left, top, width, height);
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // At expedition scale the coasts are a line on a neutral ground.
  bool coastLineOnly = document.region && coastCoarserThan(projection.box(), detail);
  fmt::print(out,
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>\n",
             left, top, width, height, coastLineOnly ? kNeutralGround : kOcean);
  out << "<g clip-path=\"url(#quadro)\">\n";
  if (!coastLineOnly) {
    fmt::print(out, "<path d=\"{}\" fill=\"{}\" fill-rule=\"evenodd\" stroke=\"none\"/>\n",
               layerPath(landRings(detail), projection, LayerDrawing::Fill), kLand);
  }
  fmt::print(out,
             "<path class=\"costa\" d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\"/>\n",
             layerPath(landRings(detail), projection, LayerDrawing::Coast), kCoast,
             coastLineOnly ? 1.6 : 0.7);
  fmt::print(out,
             "<path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"0.7\" "
             "stroke-dasharray=\"3 2\"/>\n",
             layerPath(borderLines(detail), projection, LayerDrawing::Lines), kBorder);
  out << "</g>\n";
  writeSky(out, document, projection, mid);
  writeGraticule(out, projection);
  // The scale bar under the lines and sites: they stay whole where it lies.
  if (projection.box().north - projection.box().south < 60) {
    writeScaleBar(out, projection);
  }
  out << "<g clip-path=\"url(#quadro)\">\n";
  writeHatching(out, document, projection);
  writeLines(out, document, projection);
  std::vector<Box> tickLabels;
  writeTicks(out, document, projection, interval, tickLabels);
  writeSites(out, document, projection, std::move(tickLabels));
  out << "</g>\n";
  fmt::print(out,
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" "
             "stroke=\"#4b5a66\" "
             "stroke-width=\"1\"/>\n",
             left, top, width, height);
  out << legend.str();
  writeSiteTable(out, document, projection);
  if (profile != nullptr) {
    out << grazeProfileSvg(
        *profile, document.title,
        fmt::format("class=\"perfil\" x=\"{:.0f}\" y=\"{:.0f}\"", kFrameLeft, panelTop));
  }
  out << "</svg>\n";
}

}  // namespace ocultacoes::mapa
