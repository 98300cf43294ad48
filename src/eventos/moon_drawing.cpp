#include "eventos/moon_drawing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "sky/angles.hpp"

namespace ocultacoes::eventos {

using sky::kDegToRad;
using sky::kRadToDeg;

namespace {

constexpr double kWidth = 280;   // SVG user units
constexpr double kHeight = 220;  //
constexpr double kCx = 140;      // centre of the disc
constexpr double kCy = 108;      //
constexpr double kR = 66;        // radius of the disc
/// Smallest separation, degrees, of the D and R labels around the disc:
/// closer contacts (a graze) get their labels spread apart.
constexpr double kLabelSpreadDeg = 44;
/// How far, degrees, a label is turned around the disc away from the
/// dashed path that leaves the limb at its point.
constexpr double kLabelShiftDeg = 14;
/// Fonts every system has one of: the drawing names no font file.
constexpr const char* kFonts = "DejaVu Sans, Liberation Sans, Arial, sans-serif";

struct Point {
  double x, y;
};

/// The signs that put position angle p at (sx sin p, sy cos p) on the
/// screen (y down): the sky north up and east left; a diagonal's mirror
/// east right; a Newtonian's turn of 180 degrees south up and east right.
struct Signs {
  double sx, sy;
};

Signs signsOf(FieldView field) {
  switch (field) {
    case FieldView::Mirrored:
      return {1, -1};
    case FieldView::Inverted:
      return {1, 1};
    case FieldView::Sky:
      break;
  }
  return {-1, -1};
}

/// The unit vector of position angle `pa` (degrees) on the screen.
Point direction(double pa, FieldView field) {
  Signs k = signsOf(field);
  return {k.sx * std::sin(pa * kDegToRad), k.sy * std::cos(pa * kDegToRad)};
}

Point at(double pa, double radius, FieldView field) {
  Point d = direction(pa, field);
  return {kCx + radius * d.x, kCy + radius * d.y};
}

/// +1 when the direction `away` (of the path leaving the limb at position
/// angle `pa`) heads toward larger position angles, -1 otherwise.
double awaySide(double pa, Point away, FieldView field) {
  Signs k = signsOf(field);
  Point increasing{k.sx * std::cos(pa * kDegToRad), -k.sy * std::sin(pa * kDegToRad)};
  return away.x * increasing.x + away.y * increasing.y >= 0 ? 1 : -1;
}

std::string xy(Point p) {
  return fmt::format("{:.2f},{:.2f}", p.x, p.y);
}

const char* limbWord(Limb limb) {
  return limb == Limb::Dark ? "limbo escuro" : "limbo brilhante";
}

/// Signed difference b - a of two angles, degrees within -180..180.
double angleBetween(double a, double b) {
  return std::remainder(b - a, 360.0);
}

/// The lit part as one closed polygon: the limb from chi - 90 through chi
/// to chi + 90, then the terminator back. In the frame of the bright axis
/// e2 (toward chi) and the cusp axis e1 (toward chi + 90) the limb is
/// R (cos a e2 + sin a e1) and the terminator R ((1 - 2k) cos a e2 + sin a e1).
std::string litPath(double k, double chi, FieldView field) {
  Point e2 = direction(chi, field);
  Point e1 = direction(chi + 90, field);
  double squeeze = 1 - 2 * std::clamp(k, 0.0, 1.0);
  std::string d;
  constexpr int kSteps = 36;
  for (int i = 0; i <= kSteps; ++i) {
    double a = (-90 + 180.0 * i / kSteps) * kDegToRad;
    Point p{kCx + kR * (std::cos(a) * e2.x + std::sin(a) * e1.x),
            kCy + kR * (std::cos(a) * e2.y + std::sin(a) * e1.y)};
    d += i == 0 ? 'M' : 'L';
    d += xy(p);
  }
  for (int i = 1; i < kSteps; ++i) {
    double a = (90 - 180.0 * i / kSteps) * kDegToRad;
    Point p{kCx + kR * (squeeze * std::cos(a) * e2.x + std::sin(a) * e1.x),
            kCy + kR * (squeeze * std::cos(a) * e2.y + std::sin(a) * e1.y)};
    d += 'L';
    d += xy(p);
  }
  return d + "Z";
}

/// The dot's attribute of what the estimate says of the contact.
std::string observableMark(const DrawnContact& c) {
  if (!c.observable) {
    return "";
  }
  return *c.observable ? " data-visivel=\"sim\"" : " data-visivel=\"nao\"";
}

/// The two lines of a contact's label, placed outside the limb at position
/// angle `labelPa`, anchored away from the disc.
std::string contactLabel(const char* letter, const DrawnContact& c, double labelPa,
                         FieldView field) {
  Point d = direction(labelPa, field);
  Point p = at(labelPa, kR + 12, field);
  const char* anchor = d.x < -0.35 ? "end" : d.x > 0.35 ? "start" : "middle";
  // Above the disc the two lines rise from the point, below they hang.
  double first = d.y < -0.35 ? p.y - 11 : d.y > 0.35 ? p.y + 9 : p.y - 1;
  return fmt::format(
      "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"{}\" class=\"rotulo\" font-size=\"10\">"
      "<tspan font-weight=\"bold\">{}</tspan> {}</text>"
      "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"{}\" class=\"limbo\" "
      "font-size=\"8\">{}</text>",
      p.x, first, anchor, letter, c.time, p.x, first + 10, anchor,
      std::string(limbWord(c.limb)) +
          (c.observable ? (*c.observable ? " · visível" : " · não visível") : ""));
}

}  // namespace

const char* fieldName(FieldView field) {
  switch (field) {
    case FieldView::Mirrored:
      return "espelhado";
    case FieldView::Inverted:
      return "invertido";
    case FieldView::Sky:
      break;
  }
  return "normal";
}

const char* fieldDescription(FieldView field) {
  switch (field) {
    case FieldView::Mirrored:
      return "espelhada, como numa diagonal: norte acima, leste à direita";
    case FieldView::Inverted:
      return "invertida, como num newtoniano: sul acima, leste à direita";
    case FieldView::Sky:
      break;
  }
  return "como no céu: norte acima, leste à esquerda";
}

double drawingPositionAngle(double x, double y, double cx, double cy, FieldView field) {
  Signs k = signsOf(field);
  double pa = std::atan2(k.sx * (x - cx), k.sy * (y - cy)) * kRadToDeg;
  return pa < 0 ? pa + 360 : pa;
}

std::string moonDrawingSvg(const MoonView& v) {
  const FieldView field = v.field;
  std::string s = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"lua\" viewBox=\"0 0 {0} {1}\" "
      "width=\"{0}\" height=\"{1}\" style=\"font-family: {4}\" data-chi=\"{2:.2f}\" "
      "data-fracao=\"{3:.3f}\" data-campo=\"{5}\" role=\"img\" "
      "aria-label=\"Lua {6}\">",
      kWidth, kHeight, v.brightLimbAngle, v.illuminatedFraction, kFonts, fieldName(field),
      fieldDescription(field));
  s += fmt::format(
      "<circle class=\"disco\" cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"{:.2f}\" fill=\"#9a9a9a\" "
      "stroke=\"#000\" stroke-width=\"0.8\"/>",
      kCx, kCy, kR);
  s += fmt::format(
      "<path class=\"iluminada\" d=\"{}\" fill=\"#fffbe8\" stroke=\"#000\" stroke-width=\"0.6\"/>",
      litPath(v.illuminatedFraction, v.brightLimbAngle, field));
  // The cusps, where limb and terminator meet.
  for (double cusp : {v.brightLimbAngle - 90, v.brightLimbAngle + 90}) {
    s += fmt::format(
        "<line class=\"corno\" x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" "
        "y2=\"{:.2f}\" stroke=\"#000\" stroke-width=\"1.2\"/>",
        at(cusp, kR, field).x, at(cusp, kR, field).y, at(cusp, kR + 7, field).x,
        at(cusp, kR + 7, field).y);
  }

  // The star's path: the chord between the contacts, carried on past the
  // limb (dashed) and arrowed toward where the star goes.
  Point d = at(v.immersion.positionAngle, kR, field);
  Point r = at(v.emersion.positionAngle, kR, field);
  double length = std::hypot(r.x - d.x, r.y - d.y);
  Point u = length > 1e-6 ? Point{(r.x - d.x) / length, (r.y - d.y) / length}
                          : direction(v.immersion.positionAngle + 90, field);
  constexpr double kBeyond = 26;
  Point before{d.x - kBeyond * u.x, d.y - kBeyond * u.y};
  Point after{r.x + kBeyond * u.x, r.y + kBeyond * u.y};
  s += fmt::format(
      "<line class=\"trajeto\" x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" "
      "stroke=\"#000\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>",
      before.x, before.y, after.x, after.y);
  s += fmt::format(
      "<line class=\"corda\" x1=\"{:.2f}\" y1=\"{:.2f}\" x2=\"{:.2f}\" y2=\"{:.2f}\" "
      "stroke=\"#000\" stroke-width=\"2.2\"/>",
      d.x, d.y, r.x, r.y);
  Point n{-u.y, u.x};
  Point tip{after.x + 2 * u.x, after.y + 2 * u.y};
  Point base{after.x - 7 * u.x, after.y - 7 * u.y};
  s += fmt::format("<polygon class=\"seta\" points=\"{} {} {}\" fill=\"#000\"/>", xy(tip),
                   xy({base.x + 3.5 * n.x, base.y + 3.5 * n.y}),
                   xy({base.x - 3.5 * n.x, base.y - 3.5 * n.y}));
  if (v.discRadius) {
    // The disc at C1 and C4, touching the limb from outside.
    double r = std::max(kR * *v.discRadius, 0.25);
    for (double pa : {v.immersion.positionAngle, v.emersion.positionAngle}) {
      Point c = at(pa, kR + r, v.field);
      s += fmt::format(
          "<circle class=\"corpo\" cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"{:.3f}\" fill=\"#e8c060\" "
          "stroke=\"#000\" stroke-width=\"0.4\"/>",
          c.x, c.y, r);
    }
  }
  s += fmt::format(
      "<circle class=\"imersao\"{} cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"3.5\" fill=\"#000\" "
      "stroke=\"#fff\" stroke-width=\"1\"/>",
      observableMark(v.immersion), d.x, d.y);
  s += fmt::format(
      "<circle class=\"emersao\"{} cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"3.5\" fill=\"#fff\" "
      "stroke=\"#000\" stroke-width=\"1.5\"/>",
      observableMark(v.emersion), r.x, r.y);
  // A contact the telescope does not show: a dashed ring about its dot.
  for (auto [contact, at] : {std::pair{&v.immersion, d}, std::pair{&v.emersion, r}}) {
    if (contact->observable && !*contact->observable) {
      s += fmt::format(
          "<circle class=\"nao-visivel\" cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"7\" fill=\"none\" "
          "stroke=\"#000\" stroke-width=\"1\" stroke-dasharray=\"2 2\"/>",
          at.x, at.y);
    }
  }

  // Labels beside their points, turned away from the dashed path that
  // leaves the limb there; spread apart when the contacts are close
  // together on the limb (a graze).
  double labelD = v.immersion.positionAngle -
                  kLabelShiftDeg * awaySide(v.immersion.positionAngle, {-u.x, -u.y}, field);
  double labelR =
      v.emersion.positionAngle - kLabelShiftDeg * awaySide(v.emersion.positionAngle, u, field);
  double gap = angleBetween(v.immersion.positionAngle, v.emersion.positionAngle);
  if (std::fabs(gap) < kLabelSpreadDeg) {
    double middle = v.immersion.positionAngle + gap / 2;
    double side = gap < 0 ? -1 : 1;
    labelD = middle - side * kLabelSpreadDeg / 2;
    labelR = middle + side * kLabelSpreadDeg / 2;
  }
  s += contactLabel("D", v.immersion, labelD, field);
  s += contactLabel("R", v.emersion, labelR, field);

  // The compass (north and east as the field shows them) in the corner
  // farthest from both labels (the lower ones are kept for the graze note).
  Point north = direction(0, field), east = direction(90, field);
  constexpr double kArm = 24;
  struct Corner {
    bool left, top;
    double x, y;  // the compass's elbow
  } corners[] = {
      {true, true, 0, 0}, {false, true, 0, 0}, {true, false, 0, 0}, {false, false, 0, 0}};
  for (Corner& c : corners) {
    // The arms and their letters kept 12 units inside the drawing's edges.
    double minX = kArm * std::min({0.0, north.x, east.x}) - 8;
    double maxX = kArm * std::max({0.0, north.x, east.x}) + 8;
    double minY = kArm * std::min({0.0, north.y, east.y}) - 10;
    double maxY = kArm * std::max({0.0, north.y, east.y}) + 6;
    c.x = c.left ? 12 - minX : kWidth - 12 - maxX;
    c.y = c.top ? 12 - minY : kHeight - 8 - maxY;
  }
  const Corner* best = &corners[0];
  double bestClearance = -1;
  for (const Corner& c : corners) {
    if (v.graze && !c.top) {
      continue;
    }
    double pa = drawingPositionAngle(c.left ? 0 : kWidth, c.top ? 0 : kHeight, kCx, kCy, field);
    double clearance =
        std::min(std::fabs(angleBetween(pa, labelD)), std::fabs(angleBetween(pa, labelR)));
    if (clearance > bestClearance) {
      bestClearance = clearance;
      best = &c;
    }
  }
  auto anchor = [](Point d) { return d.x < -0.35 ? "end" : d.x > 0.35 ? "start" : "middle"; };
  s += fmt::format(
      "<g class=\"rosa\" stroke=\"#000\" stroke-width=\"1\">"
      "<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{2:.2f}\" y2=\"{3:.2f}\"/>"
      "<line x1=\"{0:.2f}\" y1=\"{1:.2f}\" x2=\"{4:.2f}\" y2=\"{5:.2f}\"/></g>"
      "<text class=\"rosa-n rotulo\" x=\"{6:.2f}\" y=\"{7:.2f}\" text-anchor=\"{8}\" "
      "font-size=\"10\">N</text>"
      "<text class=\"rosa-l rotulo\" x=\"{9:.2f}\" y=\"{10:.2f}\" text-anchor=\"{11}\" "
      "font-size=\"10\">L</text>",
      best->x, best->y, best->x + kArm * north.x, best->y + kArm * north.y, best->x + kArm * east.x,
      best->y + kArm * east.y, best->x + 28 * north.x,
      best->y + 28 * north.y + (north.y > 0 ? 8 : -1), anchor(north), best->x + 28 * east.x,
      best->y + 28 * east.y + 3, anchor(east));
  if (v.graze) {
    const GrazeNote& g = *v.graze;
    const char* side = g.northernLimit ? "norte" : "sul";
    std::string note = g.distanceKm
                           ? fmt::format("rasante: limite {} a {:.1f} km", side, *g.distanceKm)
                           : fmt::format("rasante: perto do limite {} (m = {:.3f})", side, g.m);
    if (g.azimuthDeg) {
      note += fmt::format(" em az {:.0f}°", *g.azimuthDeg);
    }
    s += "<text x=\"4\" y=\"214\" class=\"rasante\" font-size=\"9\" font-style=\"italic\">" + note +
         "</text>";
  }
  return s + "</svg>";
}

std::string horizonSketchSvg(const MoonView& v) {
  if (!v.moonAltitude || !v.moonAzimuth) {
    return {};
  }
  constexpr double kLeft = 14;
  constexpr double kSpan = 252;
  constexpr double kGround = 34;
  constexpr double kTop = 4;
  std::string s =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"horizonte\" viewBox=\"0 0 280 46\" "
      "width=\"280\" height=\"46\" style=\"font-family: " +
      std::string(kFonts) + "\" role=\"img\" aria-label=\"Altura e direção da Lua\">";
  s += fmt::format(
      "<line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\" stroke=\"#000\" "
      "stroke-width=\"1\"/>",
      kLeft, kGround, kLeft + kSpan);
  const char* cardinal[] = {"N", "L", "S", "O", "N"};
  for (int i = 0; i <= 4; ++i) {
    double x = kLeft + kSpan * i / 4;
    s += fmt::format(
        "<line x1=\"{0:.2f}\" y1=\"{1}\" x2=\"{0:.2f}\" y2=\"{2}\" stroke=\"#000\" "
        "stroke-width=\"0.8\"/><text x=\"{0:.2f}\" y=\"44\" text-anchor=\"middle\" "
        "class=\"limbo\" font-size=\"8\">{3}</text>",
        x, kGround, kGround + 3, cardinal[i]);
  }
  double az = std::fmod(std::fmod(*v.moonAzimuth, 360.0) + 360.0, 360.0);
  double alt = std::clamp(*v.moonAltitude, 0.0, 90.0);
  double x = kLeft + kSpan * az / 360;
  double y = kGround - (kGround - kTop) * alt / 90;
  s += fmt::format(
      "<line x1=\"{0:.2f}\" y1=\"{1}\" x2=\"{0:.2f}\" y2=\"{2:.2f}\" stroke=\"#000\" "
      "stroke-width=\"0.6\" stroke-dasharray=\"2 2\"/>",
      x, kGround, y);
  s += fmt::format(
      "<circle class=\"lua-no-ceu\" cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"4\" fill=\"#fffbe8\" "
      "stroke=\"#000\" stroke-width=\"1\"/>",
      x, y);
  s += fmt::format(
      "<text x=\"{:.2f}\" y=\"{:.2f}\" text-anchor=\"{}\" class=\"limbo\" font-size=\"8\">"
      "alt {:.0f}°, az {:.0f}°</text>",
      x + (az < 270 ? 7 : -7), std::max(y, 12.0), az < 270 ? "start" : "end", *v.moonAltitude, az);
  return s + "</svg>";
}

}  // namespace ocultacoes::eventos
