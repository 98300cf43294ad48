#pragma once

#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"

namespace ocultacoes {

/// A limit line of the path: the value of m (shadow radii, > 0 north) that
/// the line joins.
enum class LimitSide : int {
  Northern = 1,   // m = +1
  Southern = -1,  // m = -1
};

/// The m of a limit line: +1 or -1.
inline double limitSideValue(LimitSide side) {
  return static_cast<int>(side);
}

/// The limb angles of one instant, degrees from 0 to 360.
struct LimbAngles {
  double positionAngle;     // AP, from north through east
  double parallacticAngle;  // q, at the site
  double vertexAngle;       // AV = AP - q, from the zenith direction
};

/// Position, parallactic and vertex angles of a contact (or of the maximum)
/// from a plane state and its site.
///
/// AP = atan(u/v), plus 180 when v > 0 (the direction from the shadow
/// centre to the site). q: sin q = sin H cos(phi)/cos h (true altitude),
/// cos q = 1e-35 + sqrt(1 - sin^2 q), negated when eta < 0;
/// q = atan(sin q/cos q), plus 180 when eta < 0. AV = AP - q. Each angle is
/// raised by 360 when negative.
///
/// Notes:
/// 1. With v = 0 AP takes the limiting direction atan2(-u, -v): 270 for
///    u > 0, 90 for u < 0, and 0 when u is 0 too (the site on the axis).
/// 2. When rounding makes 1 - sin^2 q slightly negative it is taken as 0;
///    at cos h = 0 (the body at the zenith) sin q is taken as +-1 by the sign
///    of its numerator, or 0 when that is 0.
LimbAngles contactAngles(const PlaneState& p, const ObserverSite& site);

/// The same angles at a point of a limit line: AP = atan(-b/a), plus 180 for
/// the southern limit (the normal to the relative motion on the limit's
/// side); q and AV as for a contact.
///
/// Notes:
/// 1. With a = 0 AP takes the direction of (-b, a), or its opposite for the
///    southern limit: 270 (90) for b > 0, 90 (270) for b < 0, 0 (180) when b
///    is 0 too.
LimbAngles limitAngles(const PlaneState& p, const ObserverSite& site, LimitSide side);

}  // namespace ocultacoes
