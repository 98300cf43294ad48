#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mapa/map_area.hpp"
#include "mapa/map_sites.hpp"
#include "mapa/path_document.hpp"
#include "mapa/path_lines.hpp"
#include "sky/visibility.hpp"

namespace ocultacoes::mapa {

/// The sky at one place and instant, as the sheet needs it beyond what the
/// elements give.
struct SheetSkyPoint {
  double sunAltitude;        // true altitude of the Sun's centre, degrees
  double moonAltitude;       // apparent (refracted) altitude of the Moon's centre, degrees
  double moonAzimuth;        // degrees from north through east
  double moonDistanceKm;     // from the site to the Moon's centre, km
  double brightLimbPa;       // chi: position angle of the bright limb's midpoint, degrees
  double axisPositionAngle;  // P: position angle of the Moon's axis of rotation, degrees
  double sunlitFraction;     // of the Moon's disc, 0..1
  bool waxing;               // the Moon's elongation east of the Sun grows
};

/// What the sheet asks of an ephemeris: the sky at a site (latitude and
/// longitude in degrees, positive east, height in metres) at `ut` hours from
/// 0 h UT of the document's day; none when it cannot say.
class SheetSky {
 public:
  virtual ~SheetSky() = default;
  virtual std::optional<SheetSkyPoint> at(double ut, double latitude, double longitudeEast,
                                          double heightMetres) const = 0;
};

/// The telescope of the visibility estimate unless --abertura says, mm.
inline constexpr double kSheetApertureMm = 200;

/// How the limit table is stepped.
enum class SheetStep { Longitude, Latitude };

/// What to put on the sheet.
struct SheetOptions {
  LineKind limit = LineKind::Southern;      // Northern or Southern
  double heightMetres = 0;                  // the observer height of the table, metres
  double stepDeg = 0.01;                    // the step of the table, degrees
  SheetStep stepIn = SheetStep::Longitude;  //
  std::optional<GeoBox> region;             // rows only within it; none: the whole limit
  double apertureMm = kSheetApertureMm;     // the telescope of the visibility estimate, mm
};

/// One row of the limit table: a point of the limit at the table's height.
struct SheetRow {
  double latitude;       // WGS 84 geodetic, degrees, negative south
  double longitude;      // degrees, positive EAST
  double t;              // instant of the graze there, hours from T0 (TT)
  double ut;             // hours UT from 0 h of the day of T0
  double starAltitude;   // apparent altitude of the star, degrees
  double tanZ;           // tangent of the star's true zenith distance
  double positionAngle;  // PA of the graze point on the limb, degrees from north through east
  double shift100m;      // the line's move for 100 m more height, metres (100 tan z), toward
                         // the Moon's azimuth
  double sunAltitude;    // the sky's (NaN without it): true altitude of the Sun, degrees
  double moonAltitude;   // apparent altitude of the Moon's centre, degrees
  double moonAzimuth;    // degrees from north through east
  double axisAngle;      // AA = PA - P, degrees 0..360
  double wattsAngle;     // AA + 0.2, degrees 0..360 (the limb profile's angle)
  double cuspAngle;      // CA, degrees -90..90 from the nearer cusp, > 0 on the dark limb
  char cusp;             // 'N' or 'S': that cusp; '?' without the sky
};

/// A station of --locais on the sheet.
struct SheetStation {
  MapSite site;          // its local circumstances and its signed distance from the limit
  double closestArcsec;  // outside the shadow: the star's least distance from the limb as
                         // the station sees it, arcseconds; NaN inside or without the sky
  double closestMetres;  // outside the shadow: the station's distance from the limit on the
                         // ground, metres; NaN inside
};

/// The star as the heading gives it.
struct SheetStar {
  std::string name;                // as the document names it
  std::string identifiers;         // catalogue numbers and notes ("HIP ..., SAO ..."), may be empty
  double magnitude;                // visual, NaN when unknown
  std::string spectralType;        // may be empty
  std::string doubleStar;          // double star data, empty when none known
  std::optional<double> colourBV;  // B - V, magnitudes, for the visibility estimate
  std::optional<sky::DiscLook> disc = std::nullopt;  // a planet's or an asteroid's disc: the
                                                     // estimate is the disc's
};

/// The heading of the sheet: the event and the graze as a whole.
struct SheetHeading {
  SheetStar star;
  LineKind limit;
  double sunlitFraction;        // 0..1, NaN without the sky
  bool waxing;                  // the sign of the sunlit fraction: + waxing, - waning
  std::optional<SheetRow> mid;  // the row of mid-graze (the stations' nearest, else the middle)
  std::optional<sky::ContactVisibility> visibility;  // at mid-graze, with the sky
  std::vector<std::string> warnings;  // Portuguese, e.g. "limbo iluminado", "estrela baixa"
};

/// The expedition sheet of one limit: heading, limit table, stations.
struct GrazeSheet {
  const PathDocument* document;  // the event; outlives the sheet
  SheetOptions options;
  SheetHeading heading;
  std::vector<SheetRow> rows;          // in order of the step's coordinate
  std::vector<SheetStation> stations;  // the document's sites, in the order read
};

/// The star's altitude below which the sheet warns "estrela baixa", degrees.
inline constexpr double kLowStarDeg = 10;

/// The sheet of `options.limit` for the document's event (its elements must
/// be set): the rows at the grid of `options.stepDeg` in longitude (or
/// latitude) within the region, each a point of the core's limit solver at
/// the table's height, with the angles at that point and, with `sky`, the
/// Sun, the Moon and the angles on its limb; the stations of the document,
/// those outside the shadow with their closest approach.
///
/// The visibility estimate is the one of a contact at mid-graze's position
/// angle, with the sky there and then, the telescope of
/// `options.apertureMm`.
///
/// Notes:
/// 1. A row stepped in latitude is the limit's point found by a secant on
///    the longitude, the latitude met within 1e-9 degrees.
/// 2. The closest approach of a station outside, as an angle, is the gap
///    (|m| - 1) L on the fundamental plane at the maximum (L the shadow
///    radius at the site) seen at the Moon's distance from the station; in
///    metres, the station's distance from the limit on the ground (the
///    gap is that distance foreshortened by the slant of the line of sight).
GrazeSheet makeGrazeSheet(const PathDocument& document, const SheetOptions& options,
                          const SheetSky* sky, const SheetStar& star);

/// "d m s" of an angle in degrees, seconds to 0.1: "-8 03 15.2", "-34 54 00.0".
std::string dmsText(double degrees);

}  // namespace ocultacoes::mapa
