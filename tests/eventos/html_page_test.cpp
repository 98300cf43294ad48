// The page to print as a browser shows it: the built command writes a real
// season as HTML and as JSON; the table's rows are the JSON's contacts, each
// event has its drawing, the drawing's points lie at the JSON's position
// angles, the page is valid and fetches nothing, headless Chromium draws it
// and prints it on the pages its sheets call for; and a waxing and a
// waning Moon are drawn alone and their lit sides found in the pixels.

#include "eventos/html_page.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "eventos/command_runner.hpp"
#include "eventos/moon_drawing.hpp"
#include "support/browser.hpp"

namespace ocultacoes::eventos::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ocultacoes::testing::Picture;
using ocultacoes::testing::PrintedPage;
using ocultacoes::testing::PrintedWord;
using ocultacoes::testing::Rgb;

// Distance between two angles the short way round, 0 to 180: for 359 and 1 the remainder of 358 by
// 360 is -2, so the gap is 2.
double angleGap(double a, double b) {
  return std::fabs(std::remainder(a - b, 360.0));
}

// Reads a numeric attribute from the first tag that matches. The pattern cannot run past the tag's
// ">", and it wants a blank before the name, so asking for "r" or "width" never matches the tail
// of a longer attribute name. A missing attribute fails the test and gives NaN, which also fails
// the comparisons made with it.
double number(const std::string& text, const std::string& element, const std::string& name) {
  std::smatch m;
  std::regex pattern(element + R"re([^>]*?\s)re" + name + R"re(="([-0-9.]+)")re");
  EXPECT_TRUE(std::regex_search(text, m, pattern)) << element << " " << name;
  return m.empty() ? NAN : std::stod(m[1]);
}

/// The parts of the page between `open` and `close`, in order.
std::vector<std::string> pieces(const std::string& text, const std::string& open,
                                const std::string& close) {
  std::vector<std::string> out;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    // A piece starts with the opening text itself and stops before the closing one; without a
    // closing text it runs to the end of the page.
    std::size_t end = text.find(close, at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return out;
}

struct Shape {
  double area, x, y;  // area and centroid
};

/// The area and centroid of the closed polygon of an SVG path made of M/L points.
Shape polygon(const std::string& d) {
  std::vector<std::pair<double, double>> p;
  // Only points with M or L directly before them are read, so a path drawn with arcs or relative
  // commands would lose its shape here.
  std::regex point(R"re([ML](-?[0-9.]+),(-?[0-9.]+))re");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator();
       ++it) {
    p.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  double area = 0, x = 0, y = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    auto [x0, y0] = p[i];
    auto [x1, y1] = p[(i + 1) % p.size()];
    // Shoelace sum, the last point joined to the first by the modulo. The square (0,0) (2,0) (2,2)
    // (0,2) gives crosses 0, 4, 4, 0, so the sum is 8.
    double cross = x0 * y1 - x1 * y0;
    area += cross;
    x += (x0 + x1) * cross;
    y += (y0 + y1) * cross;
  }
  // The sum is twice the signed area, hence the half for the area and the 3 where the centroid
  // formula has 6: the square gives area 4 and x = 24 / 24 = 1. The sign cancels in the centroid,
  // so either winding will do. A path with no area gives a NaN centroid.
  return {std::fabs(area) / 2, x / (3 * area), y / (3 * area)};
}

// The tolerance is on the sum of the three channel differences, not on each channel.
bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= tolerance;
}

// The fills expected on the lit and dark parts of the drawn disc; they must follow the drawing's
// own colours or the pixel checks fail.
const Rgb kLit{0xff, 0xfb, 0xe8};
const Rgb kDark{0x9a, 0x9a, 0x9a};

// Looks only in /usr/bin, because the tools are run below by their absolute paths there, not
// through PATH.
bool have(const char* program) {
  return ::access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0;
}

// Text of one page, counted from 1: the same number as first and last page keeps the others out,
// and "-" sends the text to standard output.
std::string pdfPageText(const std::string& pdf, int page) {
  RunResult r = ocultacoes::testing::runCommand(
      {"/usr/bin/pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// A name as the page writes it: a spelled Greek letter ("delta Cnc",
// "gamma-2 Sgr") as the letter itself ("δ Cnc", "γ² Sgr").
std::string greekWritten(const std::string& name) {
  static const std::map<std::string, std::string> kLetters = {
      {"alpha", "α"},  {"beta", "β"}, {"gamma", "γ"}, {"delta", "δ"}, {"epsilon", "ε"},
      {"zeta", "ζ"},   {"eta", "η"},  {"theta", "θ"}, {"iota", "ι"},  {"kappa", "κ"},
      {"lambda", "λ"}, {"mu", "μ"},   {"nu", "ν"},    {"xi", "ξ"},    {"omicron", "ο"},
      {"pi", "π"},     {"rho", "ρ"},  {"sigma", "σ"}, {"tau", "τ"},   {"upsilon", "υ"},
      {"phi", "φ"},    {"chi", "χ"},  {"psi", "ψ"},   {"omega", "ω"}};
  static const char* const kSuperscript[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::size_t blank = name.find(' ');
  std::string word = name.substr(0, blank), number;
  if (std::size_t dash = word.find('-'); dash != std::string::npos) {
    number = word.substr(dash + 1);
    word = word.substr(0, dash);
  }
  auto letter = kLetters.find(word);
  if (blank == std::string::npos || letter == kLetters.end()) return name;
  std::string out = letter->second;
  for (char d : number) out += kSuperscript[d - '0'];
  return out + name.substr(blank);
}

TEST(EventosHtmlPage, ASeasonPageHoldsTheJsonsContactsAndPrintsOnItsSheets) {
  ScratchFolder scratch("eventos-html");
  fs::path work = scratch.path();
  std::string page = (work / "temporada.html").string();
  const std::vector<std::string> season = {"--local",   "-23.55,-46.63,760",
                                           "--nome",    "São Paulo & \"<SP>\"",
                                           "--de",      "2027-01-01",
                                           "--ate",     "2028-01-01",
                                           "--mag-max", "4.5",
                                           "--fuso",    "-03:00",
                                           "--todas",   "--silencioso"};
  std::vector<std::string> args = season;
  args.insert(args.end(), {"-o", page});  // the name chooses the format
  RunResult run = runEventos(args);
  ASSERT_EQ(run.status, 0) << run.err;
  args = season;
  args.insert(args.end(), {"--formato", "json"});
  RunResult asJson = runEventos(args);
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  json events = json::parse(asJson.out)["eventos"];
  ASSERT_GE(events.size(), 10u);
  std::string html = ocultacoes::testing::readText(page);

  // Self-contained, UTF-8 Portuguese, valid HTML5.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"pt\">", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("São Paulo &amp; &quot;&lt;SP&gt;&quot;: latitude -23.55000°"),
            std::string::npos);
  for (const char* outside : {"<script", "<link", "<img", "src=", "url(", "@import", "https:"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  std::string stripped = std::regex_replace(html, std::regex("http://www.w3.org/2000/svg"), "");
  EXPECT_EQ(stripped.find("http"), std::string::npos);
  if (have("tidy")) {
    RunResult tidy = ocultacoes::testing::runCommand({"/usr/bin/tidy", "-errors", "-q", page});
    EXPECT_EQ(tidy.status, 0) << tidy.err;  // 1: warnings, 2: errors
  }

  // The table: one row per contact, in the JSON's order, by night.
  std::vector<std::string> rows = pieces(html, "<tr class=\"contato", "</tr>");
  ASSERT_EQ(rows.size(), 2 * events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      const json& contact = events[i][k == 0 ? "imersao" : "emersao"];
      const std::string& row = rows[2 * i + static_cast<std::size_t>(k)];
      EXPECT_NE(row.find("data-ut=\"" + contact["ut"].get<std::string>() + "\""), std::string::npos)
          << row;
      std::smatch ap;
      ASSERT_TRUE(std::regex_search(row, ap, std::regex(R"re(<td class="ap">([0-9.]+)<)re")))
          << row;
      EXPECT_NEAR(std::stod(ap[1]), contact["ap"].get<double>(), 0.051) << row;
      EXPECT_NE(row.find(greekWritten(events[i]["estrela"].get<std::string>())), std::string::npos)
          << row;
      EXPECT_NE(row.find(k == 0 ? "<td>D</td>" : "<td>R</td>"), std::string::npos);
    }
  }
  EXPECT_GE(pieces(html, "<tr class=\"noite\"", "</tr>").size(), 2u);

  // One drawing per event, its points at the JSON's position angles, its
  // lit part facing chi.
  std::vector<std::string> drawings = pieces(html, "<article class=\"evento\"", "</article>");
  ASSERT_EQ(drawings.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("desenho " + std::to_string(i + 1));
    const std::string& d = drawings[i];
    EXPECT_EQ(
        pieces(d, "<svg", "</svg>").size() - (d.find("class=\"horizonte\"") != std::string::npos),
        1u);
    double cx = number(d, "<circle class=\"disco\"", "cx");
    double cy = number(d, "<circle class=\"disco\"", "cy");
    double r = number(d, "<circle class=\"disco\"", "r");
    for (const char* which : {"imersao", "emersao"}) {
      double x = number(d, std::string("<circle class=\"") + which + "\"", "cx");
      double y = number(d, std::string("<circle class=\"") + which + "\"", "cy");
      double pa = events[i][which == std::string("imersao") ? "imersao" : "emersao"]["ap"];
      EXPECT_LT(angleGap(drawingPositionAngle(x, y, cx, cy), pa), 2) << which;
      EXPECT_NEAR(std::hypot(x - cx, y - cy), r, 0.05 * r) << which;
    }
    double chi = number(d, "<svg", "data-chi");
    double fraction = events[i]["fracao_iluminada"];
    std::smatch lit;
    ASSERT_TRUE(std::regex_search(d, lit, std::regex(R"re(class="iluminada" d="([^"]+)")re")));
    Shape shape = polygon(lit[1]);
    EXPECT_NEAR(shape.area / (std::acos(-1.0) * r * r), fraction, 0.01);
    if (fraction < 0.97) {
      EXPECT_LT(angleGap(drawingPositionAngle(shape.x, shape.y, cx, cy), chi), 2);
    }
    // The Sun lies west of a waxing Moon along the ecliptic, east of a
    // waning one: the bright limb faces that way (near full, the ecliptic
    // latitude of the Moon can turn it anywhere).
    if (fraction < 0.9) {
      bool west = std::remainder(chi - 270, 360.0) > -90 && std::remainder(chi - 270, 360.0) < 90;
      EXPECT_EQ(west, events[i]["fase"] == "crescente") << "chi " << chi;
    }
  }

  std::string chromium = ocultacoes::testing::findChromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup browser installs it)";
  }
  // Drawn: not blank, and the Moon's grey in it.
  Picture shot = ocultacoes::testing::screenshot(chromium, page, 900, 2600, work.string());
  ASSERT_EQ(shot.width, 900);
  long ink = 0, grey = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      Rgb c = shot.at(x, y);
      ink += c.r + c.g + c.b < 600 ? 1 : 0;
      grey += near(c, kDark, 6) ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 900L * 2600 / 100);
  EXPECT_GT(grey, 1000);

  // Printed: the table's pages, then one sheet for every six drawings, none
  // split across pages.
  if (!have("pdfinfo") || !have("pdftotext")) {
    GTEST_SKIP() << "poppler-utils is not installed (scripts/setup browser installs it)";
  }
  std::string pdf = (work / "temporada.pdf").string();
  RunResult print = ocultacoes::testing::runChromium(
      chromium, page, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf}, work.string());
  ASSERT_EQ(print.status, 0) << print.err;
  RunResult info = ocultacoes::testing::runCommand({"/usr/bin/pdfinfo", pdf});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info.out, m, std::regex(R"(Pages:\s+(\d+))"))) << info.out;
  int pages = std::stoi(m[1]);
  EXPECT_NE(info.out.find("595 x 842 pts (A4)") == std::string::npos &&
                info.out.find("594.96 x 841.92 pts (A4)") == std::string::npos,
            true)
      << info.out;
  int sheets = static_cast<int>((events.size() + kDrawingsPerSheet - 1) / kDrawingsPerSheet);
  int firstSheet = 0;
  std::string tableText;
  for (int p = 1; p <= pages && firstSheet == 0; ++p) {
    std::string text = pdfPageText(pdf, p);
    if (text.find("(folha 1 de") != std::string::npos) {
      firstSheet = p;
    } else {
      tableText += text;
    }
  }
  ASSERT_GT(firstSheet, 1);
  EXPECT_EQ(pages, firstSheet - 1 + sheets);
  for (const json& e : events) {
    for (const char* which : {"imersao", "emersao"}) {
      std::string ut = e[which]["ut"];
      EXPECT_NE(tableText.find(ut.substr(11, 10)), std::string::npos) << ut;
    }
  }
  for (int s = 0; s < sheets; ++s) {
    std::string text = pdfPageText(pdf, firstSheet + s);
    EXPECT_NE(text.find(fmt::format("(folha {} de {})", s + 1, sheets)), std::string::npos);
    for (std::size_t i = static_cast<std::size_t>(s) * kDrawingsPerSheet;
         i < std::min(events.size(), static_cast<std::size_t>(s + 1) * kDrawingsPerSheet); ++i) {
      // The card's title and its last line, the emersion's UT, on this page.
      std::smatch title;
      ASSERT_TRUE(std::regex_search(drawings[i], title, std::regex("<h3>([0-9]+\\. [-0-9]+)")));
      EXPECT_NE(text.find(title[1].str()), std::string::npos) << title[1];
      std::smatch last;
      ASSERT_TRUE(
          std::regex_search(drawings[i], last, std::regex("<b>R</b> [0-9:]+ \\(([0-9:]+ TU)\\)")));
      EXPECT_NE(text.find(last[1].str()), std::string::npos) << last[1];
    }
  }
}

// A planet's disc to scale: Jupiter's 43.2" against a Moon of 900", where
// it stands at C1 and C4, touching the limb from outside.
TEST(EventosHtmlPage, TheDrawingShowsAPlanetsDiscToScaleAtTheOuterContacts) {
  MoonView v{0.9,
             Phase::Waxing,
             250,
             {113, Limb::Dark, "08:32:31"},
             {303, Limb::Bright, "09:49:27"},
             24.0,
             47.0,
             std::nullopt};
  v.discRadius = 43.2 / 2 / 900;
  std::string svg = moonDrawingSvg(v);
  double cx = number(svg, "<circle class=\"disco\"", "cx");
  double cy = number(svg, "<circle class=\"disco\"", "cy");
  double moon = number(svg, "<circle class=\"disco\"", "r");
  std::size_t first = svg.find("<circle class=\"corpo\"");
  ASSERT_NE(first, std::string::npos);
  for (auto [from, pa] : {std::pair{first, 113.0},
                          std::pair{svg.find("<circle class=\"corpo\"", first + 1), 303.0}}) {
    ASSERT_NE(from, std::string::npos);
    std::string circle = svg.substr(from);
    double r = number(circle, "<circle class=\"corpo\"", "r");
    double x = number(circle, "<circle class=\"corpo\"", "cx");
    double y = number(circle, "<circle class=\"corpo\"", "cy");
    EXPECT_NEAR(r / moon, 0.024, 1e-4);
    EXPECT_NEAR(std::hypot(x - cx, y - cy), moon + r, 0.01);
    EXPECT_LT(angleGap(drawingPositionAngle(x, y, cx, cy), pa), 0.1);
  }
}

TEST(EventosHtmlPage, TheDrawingLightsTheSideTowardChiAndPlacesTheContacts) {
  struct Case {
    const char* what;
    double fraction;
    Phase phase;
    double chi;       // bright limb, degrees
    bool litOnRight;  // west, with east to the left
    double immersionPa;
    double emersionPa;
  } cases[] = {
      {"crescente", 0.30, Phase::Waxing, 255, true, 60, 290},
      {"minguante", 0.60, Phase::Waning, 100, false, 45, 225},
      {"rasante", 0.45, Phase::Waxing, 285, true, 358, 12},
  };
  std::string chromium = ocultacoes::testing::findChromium();
  ScratchFolder scratch("eventos-lua");
  fs::path work = scratch.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoonView v{c.fraction,
               c.phase,
               c.chi,
               {c.immersionPa, Limb::Dark, "21:14:05"},
               {c.emersionPa, Limb::Bright, "22:01:33"},
               30.0,
               100.0,
               std::nullopt};
    if (std::string(c.what) == "rasante") {
      v.graze = GrazeNote{true, 0.98, 3.2, 203};
    }
    std::string svg = moonDrawingSvg(v);
    double cx = number(svg, "<circle class=\"disco\"", "cx");
    double cy = number(svg, "<circle class=\"disco\"", "cy");
    double r = number(svg, "<circle class=\"disco\"", "r");
    EXPECT_LT(angleGap(drawingPositionAngle(number(svg, "<circle class=\"imersao\"", "cx"),
                                            number(svg, "<circle class=\"imersao\"", "cy"), cx, cy),
                       c.immersionPa),
              0.5);
    EXPECT_LT(angleGap(drawingPositionAngle(number(svg, "<circle class=\"emersao\"", "cx"),
                                            number(svg, "<circle class=\"emersao\"", "cy"), cx, cy),
                       c.emersionPa),
              0.5);
    EXPECT_NE(svg.find("limbo escuro"), std::string::npos);
    EXPECT_NE(svg.find("21:14:05"), std::string::npos);
    if (v.graze) {
      EXPECT_NE(svg.find("rasante: limite norte a 3.2 km em az 203°"), std::string::npos);
    }
    // The horizon sketch puts the Moon at its azimuth across and altitude up.
    std::string horizon = horizonSketchSvg(v);
    double x = number(horizon, "<circle class=\"lua-no-ceu\"", "cx");
    EXPECT_NEAR(x, 14 + 252 * 100.0 / 360, 0.1);
    EXPECT_NEAR(number(horizon, "<circle class=\"lua-no-ceu\"", "cy"), 34 - 30 * 30.0 / 90, 0.1);

    if (chromium.empty()) {
      continue;
    }
    fs::path file = work / (std::string(c.what) + ".svg");
    {
      std::ofstream out(file);
      out << svg;
    }
    Picture p = ocultacoes::testing::screenshot(
        chromium, file.string(), static_cast<int>(number(svg, "<svg", "width")),
        static_cast<int>(number(svg, "<svg", "height")), work.string());
    ASSERT_GT(p.width, 0);
    auto pixel = [&](double pa, double radius) {
      return p.at(static_cast<int>(std::lround(cx - radius * r * std::sin(pa * sky::kDegToRad))),
                  static_cast<int>(std::lround(cy - radius * r * std::cos(pa * sky::kDegToRad))));
    };
    Rgb right = pixel(270, 0.6);
    Rgb left = pixel(90, 0.6);
    EXPECT_TRUE(near(c.litOnRight ? right : left, kLit, 12));
    EXPECT_TRUE(near(c.litOnRight ? left : right, kDark, 12));
    EXPECT_TRUE(near(pixel(c.chi, 0.8), kLit, 12));
    EXPECT_TRUE(near(pixel(c.chi + 180, 0.8), kDark, 12));
    // The terminator crosses the bright axis at (1 - 2k) R from the centre.
    double terminator = 1 - 2 * c.fraction;
    EXPECT_TRUE(near(pixel(c.chi, terminator + 0.12), kLit, 12));
    EXPECT_TRUE(near(pixel(c.chi, terminator - 0.12), kDark, 12));
  }
}

}  // namespace
}  // namespace ocultacoes::eventos::testing

namespace ocultacoes::eventos::testing {
namespace {

// The eyepiece's view: a diagonal mirrors the sky east for west, a
// Newtonian turns it by 180 degrees. A waxing Moon lit toward PA 255 (west,
// on the sky's right) with the immersion at PA 60 (north-east, upper left
// in the sky): Chromium's picture has the lit side and the immersion's dot
// where each optic puts them, and the compass turned with them.
TEST(EventosHtmlPage, TheEyepieceViewsFlipTheContactsAndTheLitSide) {
  struct Case {
    FieldView field;
    const char* name;
    double sx, sy;  // the sky's screen offsets (east left, north up) times these
  } cases[] = {{FieldView::Sky, "normal", 1, 1},
               {FieldView::Mirrored, "espelhado", -1, 1},
               {FieldView::Inverted, "invertido", -1, -1}};
  std::string chromium = ocultacoes::testing::findChromium();
  ScratchFolder scratch("eventos-campo");
  fs::path work = scratch.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoonView v{0.30,
               Phase::Waxing,
               255,
               {60, Limb::Dark, "21:14:05"},
               {290, Limb::Bright, "22:01:33"},
               30.0,
               100.0,
               std::nullopt};
    v.field = c.field;
    std::string svg = moonDrawingSvg(v);
    EXPECT_NE(svg.find(std::string("data-campo=\"") + c.name + "\""), std::string::npos);
    double cx = number(svg, "<circle class=\"disco\"", "cx");
    double cy = number(svg, "<circle class=\"disco\"", "cy");
    double r = number(svg, "<circle class=\"disco\"", "r");
    // In the sky a point at PA p is at (-sin p, -cos p) R from the centre.
    auto expected = [&](double pa, double radius) {
      return std::pair{cx - c.sx * radius * r * std::sin(pa * sky::kDegToRad),
                       cy - c.sy * radius * r * std::cos(pa * sky::kDegToRad)};
    };
    auto [dx, dy] = expected(60, 1);
    EXPECT_NEAR(number(svg, "<circle class=\"imersao\"", "cx"), dx, 0.05);
    EXPECT_NEAR(number(svg, "<circle class=\"imersao\"", "cy"), dy, 0.05);
    // North's letter above the centre in the sky and the mirror, below in
    // the Newtonian; east's to the left in the sky only.
    double nx = number(svg, "<text class=\"rosa-n rotulo\"", "x");
    double ny = number(svg, "<text class=\"rosa-n rotulo\"", "y");
    double ex = number(svg, "<text class=\"rosa-l rotulo\"", "x");
    double ey = number(svg, "<text class=\"rosa-l rotulo\"", "y");
    EXPECT_EQ(ny<ey - 10, c.sy> 0) << ny << " " << ey;
    EXPECT_EQ(ex<nx - 10, c.sx> 0) << ex << " " << nx;
    if (chromium.empty()) {
      continue;
    }
    fs::path file = work / (std::string(c.name) + ".svg");
    std::ofstream(file) << svg;
    Picture p = ocultacoes::testing::screenshot(
        chromium, file.string(), static_cast<int>(number(svg, "<svg", "width")),
        static_cast<int>(number(svg, "<svg", "height")), work.string());
    ASSERT_GT(p.width, 0);
    auto pixel = [&](double pa, double radius) {
      auto [x, y] = expected(pa, radius);
      return p.at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    };
    // Lit toward PA 255 and dark opposite, wherever the optic puts them.
    EXPECT_TRUE(near(pixel(255, 0.8), kLit, 12));
    EXPECT_TRUE(near(pixel(75, 0.8), kDark, 12));
    // The screen's right half lit in the sky, its left in the others.
    Rgb right = p.at(static_cast<int>(cx + 0.6 * r), static_cast<int>(cy));
    Rgb left = p.at(static_cast<int>(cx - 0.6 * r), static_cast<int>(cy));
    EXPECT_TRUE(near(c.field == FieldView::Sky ? right : left, kLit, 12));
    EXPECT_TRUE(near(c.field == FieldView::Sky ? left : right, kDark, 12));
    // The immersion's black dot drawn at its place.
    Rgb dot = pixel(60, 1);
    EXPECT_LT(dot.r + dot.g + dot.b, 120) << dot.r << "," << dot.g << "," << dot.b;
  }
}

}  // namespace
}  // namespace ocultacoes::eventos::testing

namespace ocultacoes::eventos::testing {
namespace {

// --por-mes: an index in the file named, a page per month beside it, each
// with that month's events and no other; together all the season's.
// --noturno: dark red on black on the screen, the print's styles as before.
TEST(EventosHtmlPage, ASeasonSplitByMonthAndTheNightPage) {
  ScratchFolder scratch("eventos-meses");
  fs::path work = scratch.path();
  const std::vector<std::string> season = {
      "--local",    "-23.55,-46.63,760", "--de", "2027-01-01",  "--ate",
      "2027-04-01", "--mag-max",         "6",    "--silencioso"};
  std::vector<std::string> args = season;
  args.insert(args.end(), {"--formato", "json"});
  RunResult asJson = runEventos(args);
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  json events = json::parse(asJson.out)["eventos"];
  ASSERT_GE(events.size(), 6u);
  args = season;
  args.insert(args.end(), {"--por-mes", "--noturno", "-o", (work / "temporada.html").string()});
  RunResult run = runEventos(args);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string index = ocultacoes::testing::readText((work / "temporada.html").string());
  std::size_t total = 0;
  std::regex link(
      R"re(<li><a href="(temporada-([0-9]{4}-[0-9]{2})\.html)">([0-9]{4}-[0-9]{2})</a>: ([0-9]+))re");
  std::string seen;
  for (auto it = std::sregex_iterator(index.begin(), index.end(), link);
       it != std::sregex_iterator(); ++it) {
    std::string page = ocultacoes::testing::readText((work / (*it)[1].str()).string());
    EXPECT_EQ((*it)[2], (*it)[3]);
    std::size_t count = std::stoul((*it)[4]);
    std::size_t here = 0;
    for (const json& e : events) {
      std::string ut = e["imersao"]["ut"];
      bool inPage = page.find("data-ut=\"" + ut + "\"") != std::string::npos;
      here += inPage ? 1 : 0;
    }
    // The nights of the page's month only (each evening's date).
    std::regex night("Noite de ([0-9]{4}-[0-9]{2})");
    for (auto n = std::sregex_iterator(page.begin(), page.end(), night);
         n != std::sregex_iterator(); ++n) {
      EXPECT_EQ((*n)[1], (*it)[2]);
    }
    EXPECT_EQ(here, count) << (*it)[2];
    total += count;
    seen += (*it)[2].str() + " ";
    EXPECT_NE(page.find("body { background: #000"), std::string::npos);
  }
  EXPECT_EQ(total, events.size()) << seen;
  EXPECT_NE(index.find("<body class=\"noturno\">"), std::string::npos);
  // On the screen the page is black; printed, the sheets keep white.
  std::string chromium = ocultacoes::testing::findChromium();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup browser installs it)";
  }
  Picture shot = ocultacoes::testing::screenshot(chromium, (work / "temporada.html").string(), 800,
                                                 600, work.string());
  ocultacoes::testing::Rgb corner = shot.at(790, 590);
  EXPECT_LT(corner.r + corner.g + corner.b, 10);
}

}  // namespace
}  // namespace ocultacoes::eventos::testing

namespace ocultacoes::eventos::testing {
namespace {

// Every column of the season's table on the A4 sheet: two named sites with
// their local time (the widest table), printed by Chromium to PDF; every
// word of the table's pages lies inside the page, and the last column (the
// star's altitude) is there for every contact.
TEST(EventosHtmlPage, EveryColumnFitsTheA4Width) {
  std::string chromium = ocultacoes::testing::findChromium();
  if (chromium.empty() || !have("pdftotext")) {
    GTEST_SKIP() << "chromium or poppler-utils is not installed (scripts/setup browser)";
  }
  ScratchFolder scratch("eventos-a4");
  fs::path work = scratch.path();
  std::ofstream(work / "locais.csv")
      << "nome,latitude,longitude,altitude,fuso\n"
         "Observatório de São Paulo (cúpula leste),-23.55,-46.63,760,America/Sao_Paulo\n"
         "Recife — Boa Viagem,-8.12,-34.90,5,America/Recife\n";
  std::string page = (work / "temporada.html").string();
  RunResult run = runEventos({"--locais", (work / "locais.csv").string(), "--de", "2027-03-01",
                              "--ate", "2027-04-01", "--mag-max", "7", "--silencioso", "-o", page});
  ASSERT_EQ(run.status, 0) << run.err;
  PrintedPage printed = ocultacoes::testing::printedPage(chromium, page, work.string());
  ASSERT_GT(printed.pageWidth, 0);
  EXPECT_NEAR(printed.pageWidth, 595.3, 1);
  double rightmost = 0;
  for (const PrintedWord& w : printed.words) {
    EXPECT_GE(w.xMin, 0) << w.text;
    rightmost = std::max(rightmost, w.xMax);
  }
  EXPECT_GT(printed.words.size(), 200u);
  // Within the right margin of 12 mm (34 pt), with a point to spare.
  EXPECT_LE(rightmost, printed.pageWidth - 33) << rightmost;
  EXPECT_NE(printed.boxes.find(">★</word>"), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::eventos::testing

namespace ocultacoes::eventos::testing {
namespace {

// The card tells the contact the telescope shows from the one it does not:
// the words by each, a dashed ring about the hidden one's dot; nothing
// when the contact has no estimate.
TEST(EventosHtmlPage, TheDrawingMarksWhichContactIsObservable) {
  MoonView v{0.60,
             Phase::Waxing,
             255,
             {80, Limb::Dark, "21:14:05", true},
             {250, Limb::Bright, "22:01:33", false},
             30.0,
             100.0,
             std::nullopt};
  std::string svg = moonDrawingSvg(v);
  EXPECT_NE(svg.find("limbo escuro · visível"), std::string::npos);
  EXPECT_NE(svg.find("limbo brilhante · não visível"), std::string::npos);
  EXPECT_NE(svg.find("<circle class=\"imersao\" data-visivel=\"sim\""), std::string::npos);
  EXPECT_NE(svg.find("<circle class=\"emersao\" data-visivel=\"nao\""), std::string::npos);
  EXPECT_NEAR(number(svg, "<circle class=\"nao-visivel\"", "cx"),
              number(svg, "<circle class=\"emersao\"", "cx"), 0.01);
  EXPECT_NEAR(number(svg, "<circle class=\"nao-visivel\"", "cy"),
              number(svg, "<circle class=\"emersao\"", "cy"), 0.01);
  EXPECT_EQ(svg.find("nao-visivel", svg.find("nao-visivel") + 1), std::string::npos);
  v.immersion.observable.reset();
  v.emersion.observable.reset();
  svg = moonDrawingSvg(v);
  EXPECT_EQ(svg.find("visível"), std::string::npos);
  EXPECT_EQ(svg.find("nao-visivel"), std::string::npos);
}

}  // namespace
}  // namespace ocultacoes::eventos::testing
