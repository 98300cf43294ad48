#include "mapa/svg_map.hpp"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "mapa/natural_earth.hpp"

namespace ocultacoes::mapa {
namespace {

// Layout of the picture, pixels.
constexpr double kWidth = 1100;
constexpr double kFrameLeft = 64;
constexpr double kFrameTop = 20;
constexpr double kFrameWidth = 1010;
constexpr double kFrameMaxHeight = 680;
constexpr double kLegendHeight = 128;
constexpr double kTickHalfLength = 6;
constexpr double kTickLabelSpacing = 44;
// Ticks are drawn for UT within this many hours of 0 h, at most this many
// between two vertices.
constexpr double kMaxTickUt = 1e5;
constexpr double kMaxTicksPerStep = 1000;

constexpr const char* kOcean = "#d4e6f4";
constexpr const char* kLand = "#f1ecdc";
constexpr const char* kCoast = "#8f8c78";
constexpr const char* kBorder = "#b4a98c";
constexpr const char* kGraticule = "#8aa2b8";
constexpr const char* kFont = "DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif";

const char* colourOf(LineKind line) {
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

std::string layerPath(const NaturalEarthLayer& layer, const MapProjection& projection,
                      LayerDrawing drawing) {
  GeoBox box = projection.box();
  PathData data;
  std::vector<std::pair<double, double>> points;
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
    if (north < box.south || south > box.north) {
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
      if (east + shift < box.west || west + shift > box.east) {
        continue;
      }
      for (std::size_t i = 0; i < points.size(); ++i) {
        PixelPoint q = projection.projectUnwrapped(points[i].first + shift, points[i].second);
        i == 0 ? data.moveTo(q) : data.lineTo(q);
      }
      if (closed) {
        data.close();
      }
    }
  }
  return data.text();
}

// A step of the graticule that gives about four to eight lines over a span.
double graticuleStep(double spanDeg) {
  for (double step : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0}) {
    if (spanDeg / step <= 8) {
      return step;
    }
  }
  return 45;
}

std::string degreeLabel(double value, char positive, char negative) {
  double shown = std::fabs(value);
  std::string number = std::fabs(shown - std::round(shown)) < 1e-9 ? fmt::format("{:.0f}", shown)
                                                                   : fmt::format("{:.1f}", shown);
  if (shown < 1e-9) {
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
  std::string lines;
  std::string labels;
  for (double lon = std::ceil(box.west / lonStep) * lonStep; lon <= box.east; lon += lonStep) {
    double x = projection.projectUnwrapped(lon, 0).x;
    fmt::format_to(std::back_inserter(lines), "M{:.1f} {:.1f}V{:.1f}", x, top, bottom);
    double shown = std::remainder(lon, 360.0);
    fmt::format_to(std::back_inserter(labels),
                   "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x,
                   bottom + 16, degreeLabel(shown == -180 ? 180 : shown, 'E', 'W'));
  }
  for (double lat = std::ceil(box.south / latStep) * latStep; lat <= box.north; lat += latStep) {
    double y = projection.project(projection.centralLongitude(), lat).y;
    fmt::format_to(std::back_inserter(lines), "M{:.1f} {:.1f}H{:.1f}", left, y, right);
    fmt::format_to(std::back_inserter(labels),
                   "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n", left - 6,
                   y + 4, degreeLabel(lat, 'N', 'S'));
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
                             ? projection.unwrap(v.longitude)
                             : longitudes.back() +
                                   std::remainder(v.longitude - longitudes.back(), 360.0));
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

void writeLines(std::ostream& out, const PathDocument& document, const MapProjection& projection) {
  // Below the minimum altitude first, then the limits, the central line on top.
  for (bool above : {false, true}) {
    for (LineKind line : {LineKind::Southern, LineKind::Northern, LineKind::Central}) {
      for (const PathSegment& s : document.segments) {
        if (s.line != line || s.aboveMinimum != above) {
          continue;
        }
        PathData data;
        for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
          for (std::size_t i = 0; i < points.size(); ++i) {
            i == 0 ? data.moveTo(points[i]) : data.lineTo(points[i]);
          }
        }
        std::string style;
        if (!above) {
          style = "stroke-width=\"1.4\" stroke-dasharray=\"1.5 4\" stroke-opacity=\"0.55\"";
        } else if (line == LineKind::Central) {
          style = "stroke-width=\"2\" stroke-dasharray=\"9 4\"";
        } else {
          style = "stroke-width=\"2.8\"";
        }
        fmt::print(out,
                   "<path class=\"linha-{}\" d=\"{}\" fill=\"none\" stroke=\"{}\" {} "
                   "stroke-linejoin=\"round\" "
                   "stroke-linecap=\"round\"/>\n",
                   lineName(line), data.text(), colourOf(line), style);
      }
    }
  }
}

// Ticks across the central line at every 10 minutes of UT, labelled HH:MM
// when there is room beside the last label.
void writeTicks(std::ostream& out, const PathDocument& document, const MapProjection& projection) {
  std::string ticks;
  std::string labels;
  for (const PathSegment& s : document.segments) {
    if (s.line != LineKind::Central || !s.aboveMinimum) {
      continue;
    }
    for (const std::vector<PixelPoint>& points : segmentCopies(s, projection)) {
      PixelPoint lastLabel{-1e9, -1e9};
      for (std::size_t i = 1; i < s.vertices.size(); ++i) {
        const PathVertex& a = s.vertices[i - 1];
        const PathVertex& b = s.vertices[i];
        double lo = std::min(a.ut, b.ut) * 6;
        double hi = std::max(a.ut, b.ut) * 6;
        if (!(std::fabs(lo) < kMaxTickUt * 6 && std::fabs(hi) < kMaxTickUt * 6 &&
              hi - lo < kMaxTicksPerStep)) {
          continue;  // no sensible clock on elements beyond any real event
        }
        for (double k = std::ceil(lo); k <= hi && hi > lo; ++k) {
          if (k == lo && i > 1) {
            continue;  // already ticked at the end of the step before
          }
          double f = (k / 6 - a.ut) / (b.ut - a.ut);
          PixelPoint pa = points[i - 1];
          PixelPoint pb = points[i];
          double dx = pb.x - pa.x, dy = pb.y - pa.y;
          double length = std::hypot(dx, dy);
          if (!(length > 0)) {
            continue;
          }
          PixelPoint p{pa.x + f * dx, pa.y + f * dy};
          double nx = -dy / length, ny = dx / length;
          if (ny > 0) {
            nx = -nx, ny = -ny;  // labels above the line
          }
          fmt::format_to(std::back_inserter(ticks), "M{:.1f} {:.1f}L{:.1f} {:.1f}",
                         p.x - kTickHalfLength * nx, p.y - kTickHalfLength * ny,
                         p.x + kTickHalfLength * nx, p.y + kTickHalfLength * ny);
          if (std::hypot(p.x - lastLabel.x, p.y - lastLabel.y) >= kTickLabelSpacing) {
            fmt::format_to(std::back_inserter(labels),
                           "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n",
                           p.x + 17 * nx, p.y + 17 * ny + 4, clockText(std::lround(k) * 10));
            lastLabel = p;
          }
        }
      }
    }
  }
  fmt::print(out,
             "<path class=\"marcas\" d=\"{}\" stroke=\"{}\" stroke-width=\"1.6\" fill=\"none\"/>\n",
             ticks, kCentralColour);
  fmt::print(out,
             "<g font-family=\"{}\" font-size=\"10.5\" fill=\"#1d2b1f\" stroke=\"#ffffff\" "
             "stroke-width=\"3\" "
             "stroke-opacity=\"0.8\" paint-order=\"stroke\">\n{}</g>\n",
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

void writeLegend(std::ostream& out, const PathDocument& document, const MapProjection& projection,
                 double top) {
  std::string parallelText =
      degreeLabel(std::round(projection.standardParallel() * 10) / 10, 'N', 'S');
  double first = 1e300, last = -1e300;
  bool anyBelow = false;
  for (const PathSegment& s : document.segments) {
    anyBelow = anyBelow || !s.aboveMinimum;
    if (!s.aboveMinimum) {
      continue;
    }
    for (const PathVertex& v : s.vertices) {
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
  fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12.5\">Estrela: {}</text>\n", x, top + 42,
             xmlEscape(document.star.empty() ? "-" : document.star));
  fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12.5\">TU: {}</text>\n", x, top + 60,
             xmlEscape(span));
  fmt::print(out,
             "<text x=\"{}\" y=\"{}\" font-size=\"11\" fill=\"#4a5560\">Observador a {} m de "
             "altitude; estrela acima de {}°. "
             "Longitudes positivas a leste. Projeção equirretangular, paralelo-padrão {}. Terra: "
             "Natural Earth 1:110m.</text>\n",
             x, top + 78, document.options.heightMetres, document.options.minAltitudeDeg,
             parallelText);
  // The keys, in a row below.
  struct Key {
    const char* label;
    const char* colour;
    const char* style;
  };
  // A key for each line the map has.
  auto has = [&](LineKind line) {
    return std::any_of(document.segments.begin(), document.segments.end(),
                       [&](const PathSegment& s) { return s.line == line; });
  };
  std::vector<Key> keys;
  if (has(LineKind::Northern)) {
    keys.push_back({"Limite norte", kNorthernColour, "stroke-width=\"2.8\""});
  }
  if (has(LineKind::Southern)) {
    keys.push_back({"Limite sul", kSouthernColour, "stroke-width=\"2.8\""});
  }
  if (has(LineKind::Central)) {
    keys.push_back({"Linha central, marcas a cada 10 min de TU", kCentralColour,
                    "stroke-width=\"2\" stroke-dasharray=\"9 4\""});
  }
  if (anyBelow) {
    keys.push_back({"Estrela abaixo da altitude mínima", "#7a7a7a",
                    "stroke-width=\"1.4\" stroke-dasharray=\"1.5 4\" stroke-opacity=\"0.8\""});
  }
  double kx = x;
  double ky = top + 102;
  for (const Key& k : keys) {
    fmt::print(out, "<path d=\"M{} {}h34\" stroke=\"{}\" {} fill=\"none\"/>\n", kx, ky, k.colour,
               k.style);
    fmt::print(out, "<text x=\"{}\" y=\"{}\" font-size=\"12\">{}</text>\n", kx + 42, ky + 4,
               k.label);
    kx += 42 + 7.2 * static_cast<double>(std::string_view(k.label).size()) + 28;
  }
  out << "</g>\n";
}

}  // namespace

GeoBox mapRegion(const PathDocument& document) {
  std::vector<double> longitudes;
  double south = 90, north = -90;
  for (const PathSegment& s : document.segments) {
    for (const PathVertex& v : s.vertices) {
      longitudes.push_back(std::remainder(v.longitude, 360.0));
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
  return MapProjection(mapRegion(document), kFrameLeft, kFrameTop, kFrameWidth, kFrameMaxHeight);
}

void writeSvg(std::ostream& out, const PathDocument& document) {
  MapProjection projection = mapProjection(document);
  double left = projection.frameLeft(), top = projection.frameTop();
  double width = projection.frameWidth(), height = projection.frameHeight();
  double pictureHeight = top + height + 28 + kLegendHeight;
  double scaleX = projection.pixelsPerDegreeLongitude();
  PixelPoint centre =
      projection.project(projection.centralLongitude(), projection.centralLatitude());

  fmt::print(out,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1:.0f}\" "
             "viewBox=\"0 0 {0} {1:.0f}\" "
             "data-projecao=\"equirretangular\" data-lon0=\"{2:.9f}\" data-lat0=\"{3:.9f}\" "
             "data-escala-x=\"{4:.9f}\" data-escala-y=\"{5:.9f}\" data-cx=\"{6:.6f}\" "
             "data-cy=\"{7:.6f}\">\n",
             kWidth, pictureHeight, projection.centralLongitude(), projection.centralLatitude(),
             scaleX, projection.pixelsPerDegree(), centre.x, centre.y);
  fmt::print(out, "<title>{}</title>\n", xmlEscape(document.title));
  fmt::print(out,
             "<defs><clipPath id=\"quadro\"><rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" "
             "height=\"{:.1f}\"/>"
             "</clipPath></defs>\n",
             left, top, width, height);
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  fmt::print(out,
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>\n",
             left, top, width, height, kOcean);
  out << "<g clip-path=\"url(#quadro)\">\n";
  fmt::print(out, "<path d=\"{}\" fill=\"{}\" fill-rule=\"evenodd\" stroke=\"none\"/>\n",
             layerPath(landRings(), projection, LayerDrawing::Fill), kLand);
  fmt::print(out, "<path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"0.7\"/>\n",
             layerPath(landRings(), projection, LayerDrawing::Coast), kCoast);
  fmt::print(out,
             "<path d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"0.7\" "
             "stroke-dasharray=\"3 2\"/>\n",
             layerPath(borderLines(), projection, LayerDrawing::Lines), kBorder);
  out << "</g>\n";
  writeGraticule(out, projection);
  out << "<g clip-path=\"url(#quadro)\">\n";
  writeLines(out, document, projection);
  writeTicks(out, document, projection);
  out << "</g>\n";
  fmt::print(out,
             "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" "
             "stroke=\"#4b5a66\" "
             "stroke-width=\"1\"/>\n",
             left, top, width, height);
  writeLegend(out, document, projection, top + height + 28);
  out << "</svg>\n";
}

}  // namespace ocultacoes::mapa
