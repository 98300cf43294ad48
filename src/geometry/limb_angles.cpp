#include "geometry/limb_angles.hpp"

#include <cmath>

#include "geometry/constants.hpp"

namespace ocultacoes {
namespace {

constexpr double kCosQBias = 1e-35;

/// The direction, counted from north through east in degrees, of a vector
/// with no north component and the given east component.
double directionOnEastAxis(double east) {
  if (east > 0) {
    return 90;
  }
  if (east < 0) {
    return 270;
  }
  return 0;
}

/// q and AV for a position angle, and the three angles together.
LimbAngles withVertexAngle(double ap, const PlaneState& p, const ObserverSite& site) {
  LimbAngles angles{};
  if (ap < 0) {
    ap = ap + 360;
  }
  double cosAlt = std::cos(p.trueAlt * DR);
  double numerator = p.sinH * std::cos(site.latRad);
  double sinQ = 0;
  if (cosAlt == 0) {
    sinQ = numerator > 0 ? 1.0 : numerator < 0 ? -1.0 : 0.0;
  } else {
    sinQ = numerator / cosAlt;
  }
  double g = 1 - sinQ * sinQ;
  if (g < 0) {
    g = 0;
  }
  double cosQ = kCosQBias + std::sqrt(g);
  if (p.eta < 0) {
    cosQ = -cosQ;
  }
  double q = std::atan(sinQ / cosQ) * RD;
  if (p.eta < 0) {
    q = q + 180;
  }
  if (q < 0) {
    q = q + 360;
  }

  double av = ap - q;
  if (av < 0) {
    av = av + 360;
  }
  angles.positionAngle = ap;
  angles.parallacticAngle = q;
  angles.vertexAngle = av;
  return angles;
}

}  // namespace

LimbAngles contactAngles(const PlaneState& p, const ObserverSite& site) {
  double ap = 0;
  if (p.v == 0) {
    ap = directionOnEastAxis(-p.u);
  } else {
    ap = std::atan(p.u / p.v) * RD;
    if (p.v > 0) {
      ap = ap + 180;
    }
  }
  return withVertexAngle(ap, p, site);
}

LimbAngles limitAngles(const PlaneState& p, const ObserverSite& site, LimitSide side) {
  bool southern = side == LimitSide::Southern;
  double ap = 0;
  if (p.a == 0) {
    // The normal (-b, a) lies on the east-west line; the southern limit
    // looks the other way.
    ap = (p.b == 0) ? 0 : directionOnEastAxis(southern ? p.b : -p.b);
    if (southern && p.b == 0) {
      ap = 180;
    }
  } else {
    ap = std::atan(-p.b / p.a) * RD;
    if (southern) {
      ap = ap + 180;
    }
  }
  return withVertexAngle(ap, p, site);
}

}  // namespace ocultacoes
