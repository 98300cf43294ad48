#pragma once

#include <optional>
#include <string>

#include "sky/sky_geometry.hpp"

namespace ocultacoes::eventos {

using sky::Limb;
using sky::Phase;

/// One contact as the drawing marks it on the limb.
struct DrawnContact {
  double positionAngle;  // on the limb, degrees from north through east
  Limb limb;             // dark or bright limb
  std::string time;      // label beside the point, e.g. "21:14:05" (local) or "00:14:05 TU"
  std::optional<bool> observable = {};  // by the visibility estimate; none: not estimated
};

/// The graze notice of an event near a limit line.
struct GrazeNote {
  bool northernLimit;                // the northern (true) or southern limit of the path
  double m;                          // closest approach, shadow radii
  std::optional<double> distanceKm;  // from the site to the nearest point of the limit line
  std::optional<double> azimuthDeg;  // toward that point from the site, from north via east
};

/// How the eyepiece shows the Moon: as the sky (north up, east left), as a
/// star diagonal of a refractor or a Schmidt-Cassegrain mirrors it (east
/// and west swapped: north up, east right), or as a Newtonian turns it by
/// 180 degrees (south up, east right).
enum class FieldView { Sky, Mirrored, Inverted };

/// "normal", "espelhado", "invertido": the --campo names.
const char* fieldName(FieldView field);

/// The drawings' heading words: "como no céu: norte acima, leste à esquerda", ...
const char* fieldDescription(FieldView field);

/// What the drawing of one event needs: a plain record, filled from the
/// event and the run by the page's adapter.
struct MoonView {
  double illuminatedFraction;          // of the disc, 0..1
  Phase phase;                         // waxing or waning (said in words only)
  double brightLimbAngle;              // chi: position angle of the bright limb's middle, degrees
  DrawnContact immersion;              //
  DrawnContact emersion;               //
  std::optional<double> moonAltitude;  // apparent, degrees; with the azimuth, the horizon sketch
  std::optional<double> moonAzimuth;   // degrees from north through east
  std::optional<GrazeNote> graze;      // only for an event near a limit line
  FieldView field = FieldView::Sky;    // the eyepiece's view of the Moon and its compass
  std::optional<double> discRadius = {};  // a planet's or asteroid's disc, in Moon radii
};

/// The Moon as the observer sees it, as inline SVG (no XML prolog): north up
/// and east to the LEFT, as in the sky, or as `view.field` turns it (the
/// disc, the lit side, the contacts and the compass alike; the words stay
/// upright). The disc (class "disco") is dark
/// grey; its lit part (class "iluminada") is bounded by the limb half toward
/// `brightLimbAngle` and by the terminator, a half ellipse of semi-axes R
/// and R|1 - 2k| (k the illuminated fraction); the cusps are marked at chi
/// +- 90 degrees. The star's path is the straight chord from the immersion
/// point (class "imersao") to the emersion point (class "emersao"), drawn on
/// past the limb and arrowed in the direction of motion, each point labelled
/// D or R with its time and limb (and "visível" or "não visível" when the
/// contact has an estimate: the dot of one the telescope does not show is
/// ringed with dashes). A point at position angle p lies at
/// (cx - R sin p, cy - R cos p) in the SVG's coordinates for the sky's view,
/// (cx + R sin p, cy - R cos p) mirrored, (cx + R sin p, cy + R cos p)
/// inverted.
/// A planet's disc (`discRadius`) is drawn to scale (class "corpo") where
/// it stands at C1 and C4, touching the limb from outside at the
/// immersion's and the emersion's position angles, at least half a pixel
/// across.
std::string moonDrawingSvg(const MoonView& view);

/// The Moon's place above the horizon as a small SVG strip: azimuth 0..360
/// degrees across (N, L, S, O marked), altitude 0..90 up. Empty when the
/// view has no altitude and azimuth.
std::string horizonSketchSvg(const MoonView& view);

/// The position angle, degrees 0..360, of the point (x, y) seen from the
/// centre (cx, cy) in the drawing's coordinates: the inverse of the
/// placement above.
double drawingPositionAngle(double x, double y, double cx, double cy,
                            FieldView field = FieldView::Sky);

}  // namespace ocultacoes::eventos
