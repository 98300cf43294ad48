#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "geometry/observer_site.hpp"

namespace ocultacoes::companion {

/// Which angle is being read: a latitude (|x| <= 90, N/S) or a longitude
/// (|x| <= 180, E/L or W/O; EAST positive).
enum class AngleKind { Latitude, Longitude };

struct AngleParse {
  std::optional<double> degrees;  // decimal degrees (north / east positive)
  std::string error;              // Portuguese reason when there is no value
};

/// An angle as users type it: decimal degrees ("-23.55", "+11.5"), or
/// degrees, minutes and seconds separated by blanks, colons or the signs
/// ° º ' ′ " ″ ("23 33 0 S", "23°33'0\"S", "46°38'W", "46:38:00 W",
/// "+11:58:01.95"). A hemisphere letter (N S for latitudes; E L W O for
/// longitudes) may stand before or after the numbers, in place of a sign.
/// Only the last number may have a fraction; minutes and seconds are below
/// 60. Refused: empty text, NaN or infinity, exponents, a sign together with
/// a hemisphere, letters of the other kind of angle, anything left over, and
/// values out of range.
AngleParse parseAngle(std::string_view text, AngleKind kind);

/// A right ascension as users type it, in one rule for every command and
/// file: hours when written as hours, minutes and seconds ("10:08:22.311",
/// "10 08 22.311", "10h08m22.311s", "10h08m") or as a number with "h"
/// ("10.1395h"); degrees when a plain number ("152.0925"). Hours from 0 to
/// 24 (excluded), degrees from 0 to 360 (excluded); minutes and seconds
/// below 60; only the last number may have a fraction; no sign. The result
/// is in degrees.
AngleParse parseRightAscension(std::string_view text);

/// A named place in the companion commands' convention.
struct GeoSite {
  std::string name;      // as given (UTF-8)
  double latitude;       // geodetic, decimal degrees, north positive
  double longitudeEast;  // decimal degrees, EAST positive
  double heightMetres;   // above sea level
  std::string timeZone =
      {};  // the site's own time zone ("America/Sao_Paulo", "-03:00"); empty: none given
};

struct SiteParse {
  std::optional<GeoSite> site;
  std::string error;  // Portuguese reason when there is no site
};

/// A height in metres: a decimal number, optionally followed by "m", within
/// -1000 .. 20000 m. Empty text is 0.
std::optional<double> parseHeightMetres(std::string_view text, std::string* error = nullptr);

/// The "--local" form: "latitude,longitude[,height]", e.g.
/// "-23.55,-46.63,760" or "38 43 20 N, 9 8 21 W, 50"; the height is
/// optional (0). The site has no name.
SiteParse parseSiteText(std::string_view text);

/// The core's record of a site (longitude turned positive WEST).
ObserverSite toObserverSite(const GeoSite& site);

}  // namespace ocultacoes::companion
