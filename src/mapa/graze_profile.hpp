#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companion/coordinates.hpp"
#include "elements/element_set.hpp"
#include "sky/limb_grid.hpp"

namespace ocultacoes::mapa {

/// The Moon's face during a graze, as the ephemeris gives it at its middle.
struct GrazeSky {
  double librationLongitudeDeg;  // l, topocentric, degrees
  double librationLatitudeDeg;   // b
  double axisPositionAngleDeg;   // P, degrees
  double distanceKm;             // Moon's centre from the site
  double brightLimbAngleDeg;     // position angle of the bright limb's midpoint, degrees
};

/// One disappearance or reappearance behind the real limb.
struct GrazeEvent {
  char kind;  // 'D' or 'R'
  double ut;  // hours UT from 0 h of the elements' day
};

/// A station of the graze and what it sees.
struct GrazeStation {
  std::string name;
  double northKm;                  // north of the smooth limit at the station's longitude, km
  std::vector<GrazeEvent> events;  // in time order
  bool withinProfile;              // the star shows at both ends of the samples, so `events`
                                   // is the whole sequence (else the station lies deeper in
                                   // the shadow than the profile reaches)
};

/// The profile of the Moon's limb along a graze.
struct GrazeProfile {
  double signM;                  // +1 northern limit, -1 southern
  double latitudeDeg;            // the smooth limit at the reference longitude
  double longitudeEastDeg;       //
  double centreUt;               // the graze's middle there, hours UT
  double centreAxisAngleDeg;     // the star's axis angle on the limb then, degrees
  std::vector<double> ut;        // samples, hours UT
  std::vector<double> smoothKm;  // north of the smooth limit at which the smooth limb passes, km
  std::vector<double> limbKm;    // the same for the real limb, km
  std::vector<double> positionAngleDeg;  // the star's position angle on the limb, degrees
  std::vector<bool> sunlit;              // the limb there is sunlit
  double brightLimbAngleDeg;             // the bright limb's middle, position angle, degrees
  std::vector<GrazeStation> stations;
  double bandKm;                    // width of the histogram's bands, km
  std::vector<double> bandNorthKm;  // band centres, km north of the smooth limit
  std::vector<int> bandEvents;      // disappearances and reappearances a station there sees
};

/// The graze at the limit of `elements` (heights `heightMetres`) nearest
/// the latitude `latitudeDeg` at longitude `longitudeEastDeg`, behind the
/// real limb `grid` seen as `skyAt` gives the Moon at the graze's middle,
/// `sites` the stations.
///
/// Method: the reference station stands on the smooth limit at the given
/// longitude; on the fundamental plane it lies rho(t) from the shadow's
/// axis, the star at position angle PA = atan2(-u, -v) on the limb, axis
/// angle AA = PA - P. A station s km north of it lies rho + s drho/ds from
/// the axis (drho/ds from the station moved 1 km north and south), so the
/// real limb of height h (km; h/R_E on the plane, the shadow a cylinder)
/// hides the star at t from every station north of (L + h/R_E - rho)/(drho/ds)
/// for the northern limit (south of it for the southern); with h = 0 that
/// is the smooth limit. The samples span 0.25 L/n hours either side of the
/// closest approach (about 15 degrees of limb), every 1/2000 of that.
/// Each station's own D and R are the changes of sign of its rho - L -
/// h(AA)/R_E over the same samples, linearly interpolated; the histogram
/// counts, for each 0.1 km band, the crossings of the profile by a station
/// at the band's centre, for the bands no deeper in the shadow than the
/// real limb at either end of the samples (deeper, the count would miss a
/// contact beyond them).
///
/// Notes:
/// 1. P, l, b and the bright limb are held at the middle's values: over
///    the minutes of a graze they change by thousandths of a degree.
/// 2. No value when neither limit has a point at that longitude.
/// The Moon's face from a site at an instant (hours UT of the elements' day).
using GrazeSkyAt = std::function<GrazeSky(const companion::GeoSite& site, double ut)>;

std::optional<GrazeProfile> grazeProfile(const ElementSet& elements, const sky::LimbGrid& grid,
                                         const GrazeSkyAt& skyAt, double latitudeDeg,
                                         double longitudeEastDeg, double heightMetres,
                                         const std::vector<companion::GeoSite>& sites);

/// The size of the picture of grazeProfileSvg, pixels.
inline constexpr double kGrazeProfileWidth = 960;
inline constexpr double kGrazeProfileHeight = 560;

/// The profile as an SVG picture: km north of the smooth limit against UT,
/// the smooth limit dotted, the real limb solid (sunlit parts marked), each
/// station a line at its offset with its D and R, the histogram at the side.
/// `rootAttributes` (e.g. `x="64" y="900"` for a panel inside another
/// picture) is written into the root element as given.
std::string grazeProfileSvg(const GrazeProfile& profile, const std::string& title,
                            const std::string& rootAttributes = {});

}  // namespace ocultacoes::mapa
