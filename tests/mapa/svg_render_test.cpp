// The SVG map as a browser draws it: headless Chromium renders the map of a
// bundled event to PNG, and the pixels of each line's colour must lie along
// the line's points, projected independently here from the CSV of the same
// run and the projection the picture declares; land and sea fall where the
// Earth has them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "mapa/svg_map.hpp"
#include "support/browser.hpp"
#include "support/command_run.hpp"

namespace ocultacoes::testing {
namespace {

namespace fs = std::filesystem;

Rgb colour(const char* hex) {
  unsigned v = static_cast<unsigned>(std::strtoul(hex + 1, nullptr, 16));
  return {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
}

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= tolerance;
}

double attribute(const std::string& svg, const std::string& name) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(svg, m, std::regex(" " + name + "=\"([-0-9.]+)\""))) << name;
  return m.empty() ? 0 : std::stod(m[1]);
}

struct Frame {
  double left, top, width, height;
  bool inside(double x, double y, double margin) const {
    return x >= left + margin && x <= left + width - margin && y >= top + margin &&
           y <= top + height - margin;
  }
};

// The picture's own statement of its projection, applied to a longitude
// (brought within 180 degrees of the centre) and latitude.
struct DeclaredProjection {
  double lon0, lat0, scaleX, scaleY, cx, cy;
  std::pair<double, double> operator()(double lon, double lat) const {
    double d = std::remainder(lon - lon0, 360.0);
    return {cx + scaleX * d, cy - scaleY * (lat - lat0)};
  }
};

TEST(MapaSvgRender, LinesLandAndSeaAreDrawnWhereTheyBelong) {
  std::string chromium = findChromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup browser installs it)";
  }
  fs::path work =
      fs::temp_directory_path() / ("ocultacoes-mapa-render-" + std::to_string(getpid()));
  fs::create_directories(work);
  struct Place {
    double lon, lat;
    const char* what;
    const char* expected;
  };
  struct Case {
    const char* event;
    std::vector<Place> places;
  } cases[] = {
      {"ELN26JAN",
       {{-62.3, -7.7, "Amazonia", "#f1ecdc"}, {-23.3, 31.7, "Atlantico Norte", "#d4e6f4"}}},
      {"ALC27AUG",
       {{47.3, 53.3, "Russia", "#f1ecdc"}, {-23.3, 36.7, "Atlantico Norte", "#d4e6f4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    std::string elements = sourcePath(std::string("examples/") + c.event + ".DAT");
    fs::path svgPath = work / (std::string(c.event) + ".svg");
    CommandResult svgRun = runCommand({OCULTACOES_MAPA, elements, "-o", svgPath.string()});
    CommandResult csvRun = runCommand({OCULTACOES_MAPA, elements, "--formato", "csv"});
    ASSERT_EQ(svgRun.status, 0) << svgRun.err;
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    std::string svg = slurp(svgPath);
    DeclaredProjection project{attribute(svg, "data-lon0"),     attribute(svg, "data-lat0"),
                               attribute(svg, "data-escala-x"), attribute(svg, "data-escala-y"),
                               attribute(svg, "data-cx"),       attribute(svg, "data-cy")};
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        svg, m,
        std::regex(
            R"re(<clipPath id="quadro"><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re")));
    Frame frame{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    int width = static_cast<int>(attribute(svg, "width"));
    int height = static_cast<int>(attribute(svg, "height"));
    Picture picture = screenshot(chromium, svgPath.string(), width, height, work.string());
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);

    std::map<std::string, std::vector<std::pair<double, double>>> points;
    for (const auto& row : parseCsv(csvRun.out).rows) {
      points[row[0]].push_back(project(std::stod(row[1]), std::stod(row[2])));
    }
    struct Line {
      const char* name;
      const char* colour;
      double farthest;  // pixels from a point of the line that a pixel of its colour may be
      double covered;   // share of its points that must have a pixel of its colour within 3 pixels
    } lines[] = {
        {"norte", mapa::kNorthernColour, 4, 0.97},
        {"sul", mapa::kSouthernColour, 4, 0.97},
        {"central", mapa::kCentralColour, 9, 0.8}};  // dashed, and crossed by its 10-minute ticks
    for (const Line& line : lines) {
      SCOPED_TRACE(line.name);
      const auto& pts = points[line.name];
      Rgb want = colour(line.colour);
      int pixels = 0, stray = 0;
      std::vector<char> covered(pts.size());
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          if (!frame.inside(x, y, 1) || !near(picture.at(x, y), want, 40)) {
            continue;
          }
          ++pixels;
          double best = 1e9;
          for (std::size_t i = 0; i < pts.size(); ++i) {
            double d = std::hypot(pts[i].first - x, pts[i].second - y);
            best = std::min(best, d);
            if (d <= 3) {
              covered[i] = 1;
            }
          }
          stray += best > line.farthest ? 1 : 0;
        }
      }
      int inside = 0, hit = 0;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        if (frame.inside(pts[i].first, pts[i].second, 4)) {
          ++inside;
          hit += covered[i];
        }
      }
      std::printf("%s %s: %d pixels of its colour, %d astray; %d of %d points covered\n", c.event,
                  line.name, pixels, stray, hit, inside);
      if (inside == 0) {
        EXPECT_EQ(pixels, 0);
        continue;
      }
      EXPECT_GT(pixels, 0);
      EXPECT_EQ(stray, 0);
      EXPECT_GE(hit, line.covered * inside);
    }
    for (const Place& p : c.places) {
      auto [x, y] = project(p.lon, p.lat);
      Rgb got = picture.at(static_cast<int>(x), static_cast<int>(y));
      EXPECT_TRUE(near(got, colour(p.expected), 12))
          << p.what << " at pixel " << x << "," << y << ": " << got.r << " " << got.g << " "
          << got.b;
    }
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace ocultacoes::testing
