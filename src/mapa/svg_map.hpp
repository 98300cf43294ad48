#pragma once

#include <iosfwd>

#include "mapa/graze_profile.hpp"
#include "mapa/path_document.hpp"
#include "mapa/projection.hpp"

namespace ocultacoes::mapa {

/// The colours of the lines on the map (also what the rendering test looks for).
inline constexpr const char* kNorthernColour = "#d7191c";
inline constexpr const char* kSouthernColour = "#2c7bb6";
inline constexpr const char* kCentralColour = "#1a9641";
// A disc's inner limits (the whole disc covered), lighter than its outer ones.
inline constexpr const char* kInnerNorthernColour = "#fd8d3c";
inline constexpr const char* kInnerSouthernColour = "#6baed6";
/// The fill of a site's marker by what it sees (see SiteZone).
inline constexpr const char* kOccultedSiteColour = "#5e3c99";
inline constexpr const char* kGrazeSiteColour = "#e66101";
inline constexpr const char* kNotOccultedSiteColour = "#ffffff";
inline constexpr const char* kNoSiteResultColour = "#9a9a9a";
/// The land and the sea, and the veil laid once over the land and sea for
/// each of: the Sun below the horizon, below -6, -12 and -18 degrees.
inline constexpr const char* kLandColour = "#f1ecdc";
inline constexpr const char* kOceanColour = "#d4e6f4";
inline constexpr const char* kShadeColour = "#0b1d3a";
inline constexpr double kShadeOpacity = 0.09;

/// The region the map shows: the region asked for, else the lines' extent (unwrapped across the
/// antimeridian where they straddle it) with a margin of a fifth of it, at
/// least 3 degrees, and at least 14 by 9 degrees; the whole world when there
/// is no line.
GeoBox mapRegion(const PathDocument& document);

/// The projection of the map of a document: its region fitted to the frame
/// of the picture.
MapProjection mapProjection(const PathDocument& document);

/// The SVG map of the path: ocean, Natural Earth land and borders (at the
/// scale the region calls for), the Sun's day, twilights and night and the
/// Moon below the horizon at the middle of the event (when the date is
/// known), a graticule labelled on the frame and a scale bar in km, the
/// northern limit (red), the southern limit (blue), the central line
/// (green, dashed), one of each per observer height, UT ticks along each
/// line, the occulted side of a lone limit hatched, the parts below the
/// minimum altitude dotted and faint, the sites coloured by what they see,
/// a legend with the title, the star, the time span and the keys, and the
/// sites' contacts in a table at the right. The root element carries the
/// projection (data-lon0, data-lat0, data-escala-x, data-escala-y: pixels
/// per degree, data-cx, data-cy: the centre's pixel); each site's marker
/// its place (class "local", cx, cy, data-lon, data-lat). With `profile`
/// (a region's map of a graze), the graze profile as grazeProfileSvg draws
/// it, in a panel (class "perfil") under the legend.
void writeSvg(std::ostream& out, const PathDocument& document,
              const GrazeProfile* profile = nullptr);

/// Whether the map of `document` is a region's map that shows a limit of
/// its first height with the star up: the map of a graze, which carries
/// the graze profile when there is one.
bool regionShowsLimit(const PathDocument& document);

}  // namespace ocultacoes::mapa
