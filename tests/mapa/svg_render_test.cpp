// The SVG map as a browser draws it: headless Chromium renders the map of a
// bundled event to PNG, and the pixels of each line's colour must lie along
// the line's points, projected independently here from the CSV of the same
// run and the projection the picture declares; land and sea fall where the
// Earth has them (under the night's veils in the regions, whose events
// happen deep in the night); each site's marker lies within 1 pixel of its
// projected place, in the colour of what it sees.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "companion/iso_time.hpp"
#include "mapa/sky_shading.hpp"
#include "mapa/svg_map.hpp"
#include "support/browser.hpp"
#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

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

// A colour under `count` of the night's veils.
Rgb veiled(Rgb base, int count) {
  Rgb shade = colour(mapa::kShadeColour);
  double r = base.r, g = base.g, b = base.b, a = mapa::kShadeOpacity;
  for (int i = 0; i < count; ++i) {
    r = r * (1 - a) + shade.r * a;
    g = g * (1 - a) + shade.g * a;
    b = b * (1 - a) + shade.b * a;
  }
  return {static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
          static_cast<int>(std::lround(b))};
}

// Each site of the table: its marker in the SVG at its projected place
// within 1 pixel, and the disc Chromium drew, of the colour its zone has,
// centred there within 1 pixel.
void checkSiteMarkers(const std::string& svg, const Picture& picture,
                      const DeclaredProjection& project, const std::string& sites) {
  if (sites.empty()) {
    return;
  }
  CsvTable table =
      parseCsv(sites.find(';') != std::string::npos
                   ? std::regex_replace(std::regex_replace(sites, std::regex(","), "."),
                                        std::regex(";"), ",")
                   : sites);
  std::regex marker(
      R"re(<circle class="local" data-n="([0-9]+)" data-lon="([-0-9.]+)" data-lat="([-0-9.]+)" data-zona="([a-z_]+)" data-resultado="([a-z_]+)" cx="([-0-9.]+)" cy="([-0-9.]+)")re");
  std::size_t seen = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), marker); it != std::sregex_iterator();
       ++it, ++seen) {
    const std::smatch& m = *it;
    std::size_t n = std::stoul(m[1]);
    ASSERT_LE(n, table.rows.size());
    const auto& row = table.rows[n - 1];
    SCOPED_TRACE(row[0]);
    auto [x, y] = project(std::stod(row[2]), std::stod(row[1]));
    EXPECT_NEAR(std::stod(m[6]), x, 1.0);
    EXPECT_NEAR(std::stod(m[7]), y, 1.0);
    // Filled by what the site sees; the graze zone is a ring and a band.
    std::string zone = m[4];
    std::string outcome = m[5];
    bool shown = zone == "ocultada" || zone == "rasante" || zone == "nao_ocultada";
    const char* fill = !shown                  ? mapa::kNoSiteResultColour
                       : outcome == "ocultada" ? mapa::kOccultedSiteColour
                                               : mapa::kNotOccultedSiteColour;
    double sx = 0, sy = 0;
    int count = 0;
    for (int py = static_cast<int>(y) - 7; py <= static_cast<int>(y) + 7; ++py) {
      for (int px = static_cast<int>(x) - 7; px <= static_cast<int>(x) + 7; ++px) {
        if (px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
            near(picture.at(px, py), colour(fill), 24)) {
          sx += px + 0.5, sy += py + 0.5, ++count;
        }
      }
    }
    ASSERT_GT(count, 30) << zone;  // a disc of radius 5 less its outline
    EXPECT_NEAR(sx / count, x, 1.0) << zone;
    EXPECT_NEAR(sy / count, y, 1.0) << zone;
  }
  EXPECT_EQ(seen, table.rows.size());
}

TEST(MapaSvgRender, LinesLandAndSeaAreDrawnWhereTheyBelong) {
  std::string chromium = findChromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup browser installs it)";
  }
  ScratchFolder scratch("mapa-render");
  fs::path work = scratch.path();
  struct Place {
    double lon, lat;
    const char* what;
    const char* expected;
  };
  struct Case {
    const char* name;
    const char* event;
    std::vector<std::string> options;
    std::vector<Place> places;
    int veils;          // of the night over land and sea at the places; -1: from the Sun there
                        // at the instant the map's legend states
    const char* sites;  // the sites table, empty for none
  } cases[] = {
      {"ELN26JAN",
       "ELN26JAN",
       {},
       {{-62.3, -7.7, "Amazonia", mapa::kLandColour},
        {-23.3, 31.7, "Atlantico Norte", mapa::kOceanColour}},
       -1,
       "nome,latitude,longitude,altitude\nSao Paulo,-23.55,-46.63,760\nManaus,-3.10,-60.02,90\n"
       "Lisboa,38.72,-9.14,50\nDacar,14.69,-17.44,20\n"},
      {"ALC27AUG",
       "ALC27AUG",
       {},
       {{47.3, 53.3, "Russia", mapa::kLandColour},
        {-23.3, 36.7, "Atlantico Norte", mapa::kOceanColour}},
       -1,
       ""},
      // 02:20 local time in Minas Gerais at the end of February, 01:00 in
      // Basilicata in late August: the Sun far below -18 degrees.
      {"ANT27FEB-regiao",
       "ANT27FEB",
       {"--data", "2027-02-28", "--centro", "-22.0,-43.0", "--raio", "150"},
       {{-43.35, -21.76, "Juiz de Fora", mapa::kLandColour},
        {-42.6, -23.2, "Atlantico ao largo de Marica", mapa::kOceanColour}},
       4,
       "nome,latitude,longitude,altitude\nLimite,-21.5137,-43.0,0\nNorte,-21.40,-43.25,0\n"
       "Sul,-21.80,-42.80,0\nLonge,-22.6,-43.9,0\n"},
      {"ALC27AUG-regiao",
       "ALC27AUG",
       {"--data", "2027-08-25", "--centro", "40.8,16.2", "--raio", "150"},
       {{15.1, 41.15, "Irpinia", mapa::kLandColour},
        {17.0, 39.9, "Golfo de Taranto", mapa::kOceanColour},
        {17.5, 41.8, "Adriatico", mapa::kOceanColour}},
       4,
       "nome;latitude;longitude;altitude\nPotenza;40,64;15,80;820\nMatera;40,67;16,60;400\n"
       "Salerno;40,68;14,77;5\nFoggia;41,46;15,55;70\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string elements = sourcePath(std::string("examples/") + c.event + ".DAT");
    fs::path svgPath = work / (std::string(c.name) + ".svg");
    std::vector<std::string> svgArgs = {OCULTACOES_MAPA, elements};
    svgArgs.insert(svgArgs.end(), c.options.begin(), c.options.end());
    std::vector<std::string> csvArgs = svgArgs;
    csvArgs.insert(csvArgs.end(), {"--formato", "csv"});
    svgArgs.insert(svgArgs.end(), {"-o", svgPath.string()});
    fs::path sitesPath = work / (std::string(c.name) + ".csv");
    if (*c.sites != '\0') {
      std::ofstream(sitesPath) << c.sites;
      svgArgs.insert(svgArgs.end(), {"--locais", sitesPath.string()});
    }
    RunResult svgRun = runCommand(svgArgs);
    RunResult csvRun = runCommand(csvArgs);
    ASSERT_EQ(svgRun.status, 0) << svgRun.err;
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    std::string svg = readText(svgPath);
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
      ASSERT_TRUE(frame.inside(x, y, 4)) << p.what;
      Rgb got = picture.at(static_cast<int>(x), static_cast<int>(y));
      int veils = c.veils;
      if (veils < 0) {
        // One veil for each twilight threshold the Sun is below at the place.
        std::smatch when;
        ASSERT_TRUE(std::regex_search(svg, when, std::regex("Céu às ([-0-9T:.]+Z)")));
        std::optional<double> jd = companion::parseIsoInstant(when[1].str());
        ASSERT_TRUE(jd.has_value()) << when[1];
        veils = 0;
        for (double altitude : {-0.833, -6.0, -12.0, -18.0}) {
          mapa::SkyCap sun = mapa::sunCap(*jd, altitude);
          double cosAngle = std::sin(p.lat * kDeg) * std::sin(sun.latitude * kDeg) +
                            std::cos(p.lat * kDeg) * std::cos(sun.latitude * kDeg) *
                                std::cos((p.lon - sun.longitude) * kDeg);
          veils += std::acos(std::clamp(cosAngle, -1.0, 1.0)) / kDeg > sun.radiusDeg ? 1 : 0;
        }
      }
      Rgb want = veiled(colour(p.expected), veils);
      EXPECT_TRUE(near(got, want, 12))
          << p.what << " at pixel " << x << "," << y << ": " << got.r << " " << got.g << " "
          << got.b << ", expected " << want.r << " " << want.g << " " << want.b;
    }
    checkSiteMarkers(svg, picture, project, c.sites);
  }
}

}  // namespace
}  // namespace ocultacoes::testing

namespace ocultacoes::testing {
namespace {

// At expedition scale (3 km about Recife) the 1:10m coast cuts straight
// across the city: no sea is painted, so no station 2 km inland stands in
// it; the coast is a line and the legend gives its accuracy.
TEST(MapaSvgRender, AnExpeditionMapPaintsNoSeaOverTheStations) {
  std::string chromium = findChromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup browser installs it)";
  }
  ScratchFolder scratch("mapa-recife");
  fs::path work = scratch.path();
  std::string sites = "nome,latitude,longitude,altitude\n";
  for (int i = 0; i < 8; ++i) {
    sites +=
        "E" + std::to_string(i + 1) + "," + std::to_string(-8.0500 + 0.0035 * i) + ",-34.9250,10\n";
  }
  std::ofstream(work / "equipe.csv") << sites;
  fs::path svgPath = work / "recife.svg";
  RunResult run =
      runCommand({OCULTACOES_MAPA, sourcePath("tests/mapa/data/J090307691620392-2027-06-08.DAT"),
                  "--centro", "-8.05,-34.9", "--raio", "3", "--locais",
                  (work / "equipe.csv").string(), "-o", svgPath.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string svg = readText(svgPath);
  EXPECT_NE(svg.find("Costa: Natural Earth 1:10m, ±1 km, só como linha"), std::string::npos);
  EXPECT_NE(svg.find("class=\"costa\""), std::string::npos);
  int width = static_cast<int>(attribute(svg, "width"));
  int height = static_cast<int>(attribute(svg, "height"));
  Picture picture = screenshot(chromium, svgPath.string(), width, height, work.string());
  ASSERT_EQ(picture.width, width);
  // The ground: the frame's corners, one colour with no sea painted.
  std::smatch f;
  ASSERT_TRUE(std::regex_search(
      svg, f,
      std::regex(
          R"re(<clipPath id="quadro"><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re")));
  int left = static_cast<int>(std::stod(f[1])) + 6, top = static_cast<int>(std::stod(f[2])) + 6;
  int right = left + static_cast<int>(std::stod(f[3])) - 12;
  int bottom = top + static_cast<int>(std::stod(f[4])) - 12;
  Rgb ground = picture.at(left, top);
  for (auto [x, y] : {std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
    EXPECT_TRUE(near(picture.at(x, y), ground, 6)) << x << "," << y;
  }
  // Around each station (a line or a label may cross one of the four).
  std::regex marker(R"re(<circle class="local" [^>]* cx="([-0-9.]+)" cy="([-0-9.]+)")re");
  int seen = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), marker); it != std::sregex_iterator();
       ++it, ++seen) {
    int x = static_cast<int>(std::stod((*it)[1])), y = static_cast<int>(std::stod((*it)[2]));
    int same = 0;
    for (auto [dx, dy] :
         {std::pair{-11, 0}, std::pair{0, -11}, std::pair{0, 11}, std::pair{-9, -9}}) {
      same += near(picture.at(x + dx, y + dy), ground, 6) ? 1 : 0;
    }
    EXPECT_GE(same, 3) << "E" << seen + 1;
  }
  EXPECT_EQ(seen, 8);
}

}  // namespace
}  // namespace ocultacoes::testing

namespace ocultacoes::testing {
namespace {

struct TextBox {
  double left, top, right, bottom;
  bool inPanel;
  std::string text;
};

// Every text of the picture as Chromium lays it out: the SVG inlined in a
// page whose script writes each <text>'s box (CSS pixels, the picture at
// the page's origin) and whether it lies in the profile's panel.
std::vector<TextBox> laidOutTexts(const std::string& chromium, const std::string& svg,
                                  const fs::path& work) {
  std::string page =
      "<!DOCTYPE html><html><body style=\"margin:0\">" + svg.substr(svg.find("<svg")) +
      "<pre id=\"caixas\"></pre><script>\nconst out = [];\n"
      "for (const t of document.querySelectorAll('text')) {\n"
      "  const r = t.getBoundingClientRect();\n"
      "  out.push([r.left, r.top, r.right, r.bottom, t.closest('svg.perfil') ? 1 : 0,\n"
      "            t.textContent].join('\\t'));\n}\n"
      "document.getElementById('caixas').textContent = out.join('\\n');\n</script></body></html>\n";
  std::ofstream(work / "caixas.html") << page;
  RunResult dom =
      runChromium(chromium, (work / "caixas.html").string(), {"--dump-dom"}, work.string());
  EXPECT_EQ(dom.status, 0) << dom.err;
  std::vector<TextBox> boxes;
  std::size_t from = dom.out.find("<pre id=\"caixas\">");
  std::size_t to = dom.out.find("</pre>", from);
  if (from == std::string::npos || to == std::string::npos) {
    ADD_FAILURE() << "no boxes in the page Chromium dumped";
    return boxes;
  }
  std::istringstream lines(dom.out.substr(from + 17, to - from - 17));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    TextBox b{};
    int panel = 0;
    cells >> b.left >> b.top >> b.right >> b.bottom >> panel;
    std::getline(cells, b.text);
    b.inPanel = panel == 1;
    boxes.push_back(b);
  }
  return boxes;
}

// The region map of Antares' northern graze near 45 W with six stations
// (two of them 0.1 km apart, one with a long name): the graze profile in
// a panel under the legend, drawn by Chromium where the picture places it,
// no text of the map on it, no two of its texts on each other, its sunlit
// limb gold within it. A map of the whole path, and a region crossed by
// the central line alone, have no panel.
TEST(MapaSvgRender, ARegionMapOfAGrazeCarriesItsProfileUnderTheLegend) {
  std::string chromium = findChromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup browser installs it)";
  }
  ScratchFolder scratch("mapa-perfil");
  fs::path work = scratch.path();
  std::ofstream(work / "equipe.csv")
      << "nome,latitude,longitude,altitude\n"
         "Estação do Alto da Serra Grande de Minas Gerais,-20.1709,-45,0\n"
         "B,-20.1700,-45,0\nC,-20.1664,-45,0\nD,-20.1619,-45,0\nE,-20.1438,-45,0\n"
         "F,-20.1950,-45.01,0\n";
  std::string event = sourcePath("examples/ANT27FEB.DAT");
  fs::path svgPath = work / "rasante.svg";
  RunResult run = runCommand({OCULTACOES_MAPA, event, "--centro", "-20.16,-45", "--raio", "20",
                              "--locais", (work / "equipe.csv").string(), "-o", svgPath.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string svg = readText(svgPath);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      svg, m,
      std::regex(
          R"re(<svg xmlns="http://www.w3.org/2000/svg" class="perfil" x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re")));
  const double px = std::stod(m[1]), py = std::stod(m[2]);
  const double pw = std::stod(m[3]), ph = std::stod(m[4]);
  const double width = attribute(svg, "width"), height = attribute(svg, "height");
  EXPECT_LE(px + pw, width);
  EXPECT_LE(py + ph, height);
  std::size_t stations = 0;
  for (std::size_t at = 0; (at = svg.find("class=\"estacao\"", at)) != std::string::npos; ++at) {
    ++stations;
  }
  EXPECT_EQ(stations, 6u);

  std::vector<TextBox> boxes = laidOutTexts(chromium, svg, work);
  int inPanel = 0;
  for (const TextBox& b : boxes) {
    if (b.right <= b.left) {
      continue;  // an empty text
    }
    bool overPanel = b.left < px + pw && px < b.right && b.top < py + ph && py < b.bottom;
    if (!b.inPanel) {
      EXPECT_FALSE(overPanel) << "on the panel: " << b.text;
      continue;
    }
    ++inPanel;
    EXPECT_TRUE(b.left >= px - 0.5 && b.right <= px + pw + 0.5 && b.top >= py - 0.5 &&
                b.bottom <= py + ph + 0.5)
        << "out of the panel: " << b.text;
  }
  EXPECT_GT(inPanel, 30);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const TextBox &a = boxes[i], &b = boxes[j];
      if (!a.inPanel || !b.inPanel) {
        continue;
      }
      double dx = std::min(a.right, b.right) - std::max(a.left, b.left);
      double dy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      EXPECT_FALSE(dx > 0.5 && dy > 0.5) << "'" << a.text << "' on '" << b.text << "'";
    }
  }
  // The sunlit limb, gold at 0.7 over white or the black line, only in the panel.
  Picture picture = screenshot(chromium, svgPath.string(), static_cast<int>(width),
                               static_cast<int>(height), work.string());
  ASSERT_EQ(picture.width, static_cast<int>(width));
  int goldIn = 0, goldOut = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      Rgb c = picture.at(x, y);
      if (near(c, {233, 194, 77}, 30) || near(c, {157, 118, 0}, 30)) {
        bool in = x >= px && x < px + pw && y >= py && y < py + ph;
        (in ? goldIn : goldOut) += 1;
      }
    }
  }
  EXPECT_GT(goldIn, 500);
  EXPECT_EQ(goldOut, 0);

  // Not a graze's map: the whole path; a region the central line alone crosses.
  RunResult whole = runCommand(
      {OCULTACOES_MAPA, event, "--formato", "svg", "--locais", (work / "equipe.csv").string()});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out.find("perfil"), std::string::npos);
  RunResult lines = runCommand({OCULTACOES_MAPA, event, "--formato", "csv"});
  ASSERT_EQ(lines.status, 0) << lines.err;
  CsvTable table = parseCsv(lines.out);
  const std::vector<std::string>* central = nullptr;
  for (const auto& row : table.rows) {
    if (row[table.column("linha")] == "central" &&
        std::fabs(std::stod(row[table.column("longitude")]) + 45) < 3) {
      central = &row;
    }
  }
  ASSERT_NE(central, nullptr);
  RunResult inner = runCommand(
      {OCULTACOES_MAPA, event, "--formato", "svg", "--centro",
       (*central)[table.column("latitude")] + "," + (*central)[table.column("longitude")], "--raio",
       "20"});
  ASSERT_EQ(inner.status, 0) << inner.err;
  EXPECT_NE(inner.out.find("Linha central"), std::string::npos);
  EXPECT_EQ(inner.out.find("perfil"), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::testing
