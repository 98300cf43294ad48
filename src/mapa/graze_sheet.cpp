/*
 * Builds the expedition table of one limit of an occultation: rows along the line, the stations'
 * closest approaches and a heading with warnings. The limit's vertices are first picked out of the
 * path document; they only seed the solver, which finds each row's point afresh on a regular grid
 * of longitude or latitude. Each point then gets its angles and, when an ephemeris is given, the
 * Sun and the Moon there. The heading comes last because it takes one row as mid-graze, and its
 * warnings use the visibility estimated at that row.
 */
#include "mapa/graze_sheet.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "companion/coordinates.hpp"
#include "geometry/constants.hpp"
#include "geometry/cusp_angle.hpp"
#include "geometry/limb_angles.hpp"
#include "geometry/plane_state.hpp"
#include "mapa/line_point.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEarthRadiusKm = kEquatorialRadiusMetres / 1000;
constexpr double kArcsecPerRadian = 206264.80624709636;
// The limb profile's angle is the axis angle moved by this much, degrees.
constexpr double kWattsOffsetDeg = 0.2;
// A row stepped in latitude meets it this closely, degrees; at most this
// many secant steps.
constexpr double kLatitudeTolerance = 1e-9;
constexpr int kSecantSteps = 30;
// At most this many rows (a step of 0.001 degree over the whole Earth is
// 360000 points a line).
constexpr std::size_t kMaxRows = 400000;

// fmod keeps the sign of its dividend, so a negative difference needs one more turn: 10 - 25 = -15
// becomes 345.
double normalised360(double deg) {
  double r = std::fmod(deg, 360.0);
  return r < 0 ? r + 360 : r;
}

// Every kind but Northern gives the southern side, so the options must name one of the two limits.
LimitSide sideOf(LineKind limit) {
  return limit == LineKind::Northern ? LimitSide::Northern : LimitSide::Southern;
}

ObserverSite observerAt(double latitude, double longitudeEast, double heightMetres) {
  return companion::toObserverSite({.name = {},
                                    .latitude = latitude,
                                    .longitudeEast = longitudeEast,
                                    .heightMetres = heightMetres});
}

// The row of a point of the limit: its angles from the core at that point,
// the sky's when there is one.
SheetRow rowAt(const ElementSet& elements, const SheetOptions& options, const LinePoint& point,
               double longitudeEast, const SheetSky* sky) {
  ObserverSite site = observerAt(point.latitude, longitudeEast, options.heightMetres);
  PlaneState p = evaluatePlane(elements, site, point.t);
  LimbAngles angles = limitAngles(p, site, sideOf(options.limit));
  // The cotangent of the true altitude is the tangent of the zenith distance: at 45 degrees it is
  // 1 and the line moves 100 m for 100 m of height, at 20 degrees 2.75 and 275 m. It grows without
  // bound as the star nears the horizon.
  double tanZ = std::cos(p.trueAlt * DR) / std::sin(p.trueAlt * DR);
  // Filled by position, so the order must follow SheetRow. The six NaN and the '?' are what a row
  // keeps when there is no sky.
  SheetRow row{point.latitude,
               longitudeEast,
               point.t,
               point.ut,
               point.apparentAlt,
               tanZ,
               angles.positionAngle,
               100 * tanZ,
               kNaN,
               kNaN,
               kNaN,
               kNaN,
               kNaN,
               kNaN,
               '?'};
  if (sky == nullptr) {
    return row;
  }
  std::optional<SheetSkyPoint> s =
      sky->at(point.ut, point.latitude, longitudeEast, options.heightMetres);
  if (!s) {
    return row;
  }
  row.sunAltitude = s->sunAltitude;
  row.moonAltitude = s->moonAltitude;
  row.moonAzimuth = s->moonAzimuth;
  // The axis and the bright limb are tested apart, so a sky that lacks one still gives the angles
  // that rest on the other.
  if (std::isfinite(s->axisPositionAngle)) {
    row.axisAngle = normalised360(row.positionAngle - s->axisPositionAngle);
    // Normalised again because the offset can pass the full turn: 359.9 + 0.2 gives 0.1.
    row.wattsAngle = normalised360(row.axisAngle + kWattsOffsetDeg);
  }
  if (std::isfinite(s->brightLimbPa)) {
    CuspAngle ca = cuspAngle(row.positionAngle, s->brightLimbPa);
    row.cuspAngle = ca.angle;
    row.cusp = ca.cusp;
  }
  return row;
}

// The vertices of the limit at the table's height that the star sees above
// the minimum altitude, one run per segment.
std::vector<const PathSegment*> limitSegments(const PathDocument& document,
                                              const SheetOptions& options) {
  std::vector<const PathSegment*> out;
  for (const PathSegment& s : document.segments) {
    // The heights are compared exactly: a table height that the document holds no segment for
    // gives no segments, hence no rows. The pointers kept here point into the document, which must
    // stay unchanged while they are used.
    if (s.line == options.limit && s.aboveMinimum && s.heightMetres == options.heightMetres) {
      out.push_back(&s);
    }
  }
  return out;
}

bool inRegion(const SheetOptions& options, double longitude, double latitude) {
  return !options.region || boxHolds(*options.region, longitude, latitude);
}

// The rows at the longitudes of the grid within each segment.
void rowsByLongitude(const ElementSet& elements, const std::vector<const PathSegment*>& segments,
                     const SheetOptions& options, const SheetSky* sky,
                     std::vector<SheetRow>& rows) {
  double targetM = lineTargetM(options.limit);
  for (const PathSegment* s : segments) {
    const std::vector<PathVertex>& v = s->vertices;
    double first = v.front().longitudeEast, last = v.back().longitudeEast;
    // Rows fall on whole multiples of the step, not on offsets from the segment's start: from
    // -40.237 with a step of 0.01 the first is -40.23. The 1e-9 keeps a grid longitude that
    // coincides with an end: 0.3 / 0.1 comes out just below 3, and floor alone would drop it. The
    // vertices must run from west to east.
    long k0 = static_cast<long>(std::ceil(first / options.stepDeg - 1e-9));
    long k1 = static_cast<long>(std::floor(last / options.stepDeg + 1e-9));
    std::size_t seed = 0;
    for (long k = k0; k <= k1 && rows.size() < kMaxRows; ++k) {
      double longitude = static_cast<double>(k) * options.stepDeg;
      // The seed is the last vertex at or west of the grid longitude. It only moves forward, since
      // the grid longitudes rise within a segment.
      while (seed + 1 < v.size() && v[seed + 1].longitudeEast <= longitude) {
        ++seed;
      }
      double latitude = v[seed].latitude;
      // A cheap test that spares the solver: the longitude is skipped when the vertices on both
      // sides put it outside the region. The solved latitude is tested again below, as it decides.
      if (!inRegion(options, longitude, latitude) &&
          !inRegion(options, longitude, v[std::min(seed + 1, v.size() - 1)].latitude)) {
        continue;
      }
      // Fresh copies for each longitude, because the solver overwrites both with its solution.
      double t = v[seed].t;
      LinePoint point{};
      if (solveLinePointEast(elements, longitude, targetM, options.heightMetres, t, latitude,
                             point) &&
          inRegion(options, longitude, point.latitude)) {
        rows.push_back(rowAt(elements, options, point, longitude, sky));
      }
    }
  }
  // Segments are taken in the document's order, which need not be that of longitude.
  std::sort(rows.begin(), rows.end(),
            [](const SheetRow& a, const SheetRow& b) { return a.longitude < b.longitude; });
}

// The rows at the latitudes of the grid: where the segment crosses one, its
// longitude by a secant on the line's latitude at a longitude.
void rowsByLatitude(const ElementSet& elements, const std::vector<const PathSegment*>& segments,
                    const SheetOptions& options, const SheetSky* sky, std::vector<SheetRow>& rows) {
  double targetM = lineTargetM(options.limit);
  for (const PathSegment* s : segments) {
    const std::vector<PathVertex>& v = s->vertices;
    for (std::size_t i = 0; i + 1 < v.size() && rows.size() < kMaxRows; ++i) {
      double lo = std::min(v[i].latitude, v[i + 1].latitude);
      double hi = std::max(v[i].latitude, v[i + 1].latitude);
      // Between latitudes -8.053 and -8.038 with a step of 0.01, k runs from -805 to -804, so the
      // rows are at -8.05 and -8.04. A pair with no grid latitude between its ends gives k0 > k1
      // and no row. A line that meets a latitude twice gets a row at each crossing.
      long k0 = static_cast<long>(std::ceil(lo / options.stepDeg));
      long k1 = static_cast<long>(std::floor(hi / options.stepDeg));
      // A grid latitude at a vertex belongs to the pair that ends there.
      for (long k = k0; k <= k1; ++k) {
        double target = static_cast<double>(k) * options.stepDeg;
        if (i > 0 && target == v[i].latitude) {
          continue;
        }
        // Secant on f(longitude) = latitude of the line - target.
        double x0 = v[i].longitudeEast, x1 = v[i + 1].longitudeEast;
        // The target lies between the two vertices' latitudes, so f0 and f1 have opposite signs or
        // one is zero: the root is bracketed from the start.
        double f0 = v[i].latitude - target, f1 = v[i + 1].latitude - target;
        // Carried from step to step, so each solution seeds the next, nearby one.
        double t = v[i].t, lat = v[i].latitude;
        LinePoint point{};
        bool found = false;
        // With f0 = -0.004 at -40.0 and f1 = 0.006 at -39.9 the first guess is -39.96. Equal
        // values would divide by zero; then both vertices lie on the target and the first will do.
        double x = f1 == f0 ? x0 : x0 - f0 * (x1 - x0) / (f1 - f0);
        for (int step = 0; step < kSecantSteps; ++step) {
          if (!solveLinePointEast(elements, x, targetM, options.heightMetres, t, lat, point)) {
            break;
          }
          double f = point.latitude - target;
          // Leaving before x is moved keeps it the longitude at which the point was solved; the
          // row needs the two to match.
          if (std::fabs(f) < kLatitudeTolerance) {
            found = true;
            break;
          }
          // Keep the bracket: replace the end of the same sign.
          if ((f < 0) == (f0 < 0)) {
            x0 = x, f0 = f;
          } else {
            x1 = x, f1 = f;
          }
          x = f1 == f0 ? (x0 + x1) / 2 : x0 - f0 * (x1 - x0) / (f1 - f0);
        }
        if (found && inRegion(options, x, point.latitude)) {
          rows.push_back(rowAt(elements, options, point, x, sky));
        }
      }
    }
  }
  std::sort(rows.begin(), rows.end(),
            [](const SheetRow& a, const SheetRow& b) { return a.latitude < b.latitude; });
}

SheetStation stationOf(const PathDocument& document, const MapSite& m, const SheetSky* sky) {
  SheetStation s{m, kNaN, kNaN};
  const companion::SiteResult& r = m.result;
  // Only a station that misses the occultation and has a maximum gets distances; the others keep
  // NaN in both fields.
  if (r.outcome != companion::SiteOutcome::NotOcculted || !r.hasMaximum) {
    return s;
  }
  // On the ground: the distance from the limit the map measures.
  if (std::isfinite(m.limitDistanceKm)) {
    s.closestMetres = std::fabs(m.limitDistanceKm) * 1000;
  }
  // On the sky: the gap between the star and the shadow's edge on the
  // fundamental plane, at the Moon's distance from the station.
  PlaneState p =
      evaluatePlane(*document.elements, companion::toObserverSite(m.site), r.local.maximum.t);
  // m counts in shadow radii and L in Earth radii, so with m = -1.002 and L = 0.2725 the gap is
  // 0.002 * 0.2725 * 6378 = 3.48 km. At 380000 km from the Moon that is about 1.9 arcseconds.
  double gapKm = (std::fabs(r.local.m) - 1) * p.L * kEarthRadiusKm;
  if (sky != nullptr) {
    std::optional<SheetSkyPoint> at =
        sky->at(r.local.maximum.ut, m.site.latitude, m.site.longitudeEast, m.site.heightMetres);
    // A distance that is zero or NaN fails this test and leaves the angle NaN.
    if (at && at->moonDistanceKm > 0) {
      s.closestArcsec = std::atan(gapKm / at->moonDistanceKm) * kArcsecPerRadian;
    }
  }
  return s;
}

}  // namespace

std::string dmsText(double degrees) {
  if (!std::isfinite(degrees)) {
    return "-";
  }
  // Rounding once, to whole tenths of an arcsecond, before splitting keeps the seconds from ever
  // reading 60.0. For -8.054222 there are 289952 tenths: 8 degrees, 3 minutes and 152 tenths, "-8
  // 03 15.2". The sign is dropped when the angle rounds to zero.
  long tenths = std::lround(std::fabs(degrees) * 36000);
  return fmt::format("{}{} {:02d} {:04.1f}", degrees < 0 && tenths > 0 ? "-" : "", tenths / 36000,
                     tenths / 600 % 60, static_cast<double>(tenths % 600) / 10);
}

GrazeSheet makeGrazeSheet(const PathDocument& document, const SheetOptions& options,
                          const SheetSky* sky, const SheetStar& star) {
  // The NaN fraction and the waxing flag are placeholders until the sky at mid-graze replaces
  // them; without it the flag means nothing.
  GrazeSheet sheet{&document,
                   options,
                   {star, options.limit, kNaN, true, std::nullopt, std::nullopt, {}},
                   {},
                   {}};
  std::vector<const PathSegment*> segments = limitSegments(document, options);
  if (options.stepIn == SheetStep::Latitude) {
    rowsByLatitude(*document.elements, segments, options, sky, sheet.rows);
  } else {
    rowsByLongitude(*document.elements, segments, options, sky, sheet.rows);
  }
  for (const MapSite& m : document.sites) {
    sheet.stations.push_back(stationOf(document, m, sky));
  }
  // Mid-graze: the row nearest the stations' middle, else the middle row.
  if (!sheet.rows.empty()) {
    // Stays the choice when there are no stations; of four rows it is the third.
    std::size_t mid = sheet.rows.size() / 2;
    if (!document.sites.empty()) {
      double lat = 0, lon = 0;
      for (const MapSite& m : document.sites) {
        lat += m.site.latitude;
        lon += m.site.longitudeEast;
      }
      lat /= static_cast<double>(document.sites.size());
      lon /= static_cast<double>(document.sites.size());
      double cosLat = std::cos(lat * DR);
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        // The remainder takes the short way round, so 359.9 degrees counts as -0.1, and the cosine
        // shrinks degrees of longitude to the length of degrees of latitude.
        double dx = std::remainder(sheet.rows[i].longitude - lon, 360.0) * cosLat;
        double dy = sheet.rows[i].latitude - lat;
        if (dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          mid = i;
        }
      }
    }
    sheet.heading.mid = sheet.rows[mid];
  }
  if (sheet.heading.mid) {
    const SheetRow& mid = *sheet.heading.mid;
    if (sky != nullptr) {
      // Asked again because a row does not keep the sunlit fraction, the Moon's distance or the
      // bright limb's angle.
      if (std::optional<SheetSkyPoint> s =
              sky->at(mid.ut, mid.latitude, mid.longitude, options.heightMetres)) {
        sheet.heading.sunlitFraction = s->sunlitFraction;
        sheet.heading.waxing = s->waxing;
        // An unknown magnitude leaves the visibility unset, even for a disc, and so gives no
        // visibility warning.
        if (std::isfinite(star.magnitude)) {
          sky::ContactSky contact{s->sunAltitude,
                                  mid.starAltitude,
                                  s->moonAltitude,
                                  s->sunlitFraction,
                                  sky::moonSemidiameter(s->moonDistanceKm),
                                  mid.positionAngle,
                                  s->brightLimbPa,
                                  sky::limbAt(mid.positionAngle, s->brightLimbPa),
                                  star.colourBV};
          sky::Telescope telescope = sky::telescopeOf(options.apertureMm);
          sheet.heading.visibility = star.disc
                                         ? sky::estimateDiscContact(contact, *star.disc, telescope)
                                         : sky::estimateContact(contact, star.magnitude, telescope);
        }
      }
    }
    // A negative cusp angle is on the bright limb; NaN means the sky did not give it.
    if (std::isfinite(mid.cuspAngle) && mid.cuspAngle < 0) {
      sheet.heading.warnings.emplace_back("limbo iluminado");
    }
    if (sheet.heading.visibility && sheet.heading.visibility->margin < 0) {
      sheet.heading.warnings.emplace_back(fmt::format("invisível com {:g} mm (folga {:.1f})",
                                                      options.apertureMm,
                                                      sheet.heading.visibility->margin));
    }
    // The star's altitude comes from the elements, so this warning works without a sky.
    if (mid.starAltitude < kLowStarDeg) {
      sheet.heading.warnings.emplace_back(fmt::format("estrela baixa ({:.1f}°)", mid.starAltitude));
    }
    // Without a sky the Sun's altitude is NaN, the comparison is false and no warning is given.
    if (mid.sunAltitude > -6) {
      sheet.heading.warnings.emplace_back(fmt::format("céu claro: Sol a {:.1f}°", mid.sunAltitude));
    }
  }
  return sheet;
}

}  // namespace ocultacoes::mapa
