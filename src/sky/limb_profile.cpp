#include "sky/limb_profile.hpp"

#include <algorithm>
#include <cmath>

#include "sky/angles.hpp"
#include "sky/vector3.hpp"

namespace ocultacoes::sky {

namespace {

constexpr double kDeg = kDegToRad;
/// Points of a section judged together (see heightOn).
constexpr int kStretch = 8;
constexpr double kStretchLatitudeDeg = 70;

/// atan2(y, x) within 1e-13 radians (not both zero; -pi..pi): the
/// direction's octant, then the arctangent of the part past the middle of
/// its sixteenth of a turn, |r| <= tan(pi/16), by its series to r^17
/// (the terms left out are below r^19/19 < 3e-15).
double nearAtan2(double y, double x) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kTanPi8 = 0.41421356237309504880;
  constexpr double kTanPi16 = 0.19891236737965800691;
  constexpr double kTan3Pi16 = 0.66817863791929891999;
  double ax = std::fabs(x), ay = std::fabs(y);
  bool steep = ay > ax;
  double t = steep ? ax / ay : ay / ax;  // 0..1
  bool upper = t > kTanPi8;
  double centre = upper ? kTan3Pi16 : kTanPi16;
  double r = (t - centre) / (1 + t * centre);
  double r2 = r * r;
  double series =
      1 - r2 * (1.0 / 3 -
                r2 * (1.0 / 5 -
                      r2 * (1.0 / 7 -
                            r2 * (1.0 / 9 -
                                  r2 * (1.0 / 11 -
                                        r2 * (1.0 / 13 - r2 * (1.0 / 15 - r2 * (1.0 / 17))))))));
  double a = (upper ? 3 * kPi / 16 : kPi / 16) + r * series;
  if (steep) {
    a = kPi / 2 - a;
  }
  if (x < 0) {
    a = kPi - a;
  }
  return y < 0 ? -a : a;
}

/// How near, in degrees, nearAtan2 and the section's sums leave a point's
/// latitude and longitude to those asin and atan2 give: over a hundred
/// times their errors. A place known this well finds the grid's cell of its
/// exact place wherever it lies this far from the cell's edges.
constexpr double kPlaceMarginDeg = 1e-9;
/// Beyond this |z| (87.4 degrees of latitude) the latitude is taken from
/// asin: nearer the pole 1 - z^2 loses its digits.
constexpr double kNearPoleZ = 0.999;

/// The observer's direction e, the projected pole n and the sky's east e x n.
struct Frame {
  Vec3 e, n, east;
};

Frame frameOf(const LimbView& view) {
  double l = view.librationLongitudeDeg * kDeg;
  double b = view.librationLatitudeDeg * kDeg;
  Frame f{};
  f.e = {std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b)};
  // The pole (0, 0, 1) less its part along e, made a unit vector.
  f.n = (1 / std::cos(b)) * (Vec3{0, 0, 1} - std::sin(b) * f.e);
  f.east = cross(f.e, f.n);
  return f;
}

LimbHeight heightOn(const LimbGrid& grid, const Frame& f, double distanceKm, double axisAngleDeg,
                    double smoothRadiusKm) {
  double aa = axisAngleDeg * kDeg;
  Vec3 u = std::cos(aa) * f.n + std::sin(aa) * f.east;
  const double step = kLimbStepRows / grid.rowsPerDegree() * kDeg;
  const int half = static_cast<int>(std::lround(kLimbWindowDeg * kDeg / step));
  const double r0 = grid.sphereRadiusKm();
  // cos and sin of theta, turned by one step at a time; the largest tan
  // alpha = r cos theta / (D - r sin theta) (D > r, so alpha follows it).
  // The steps count from the sphere's own tangent point, asin(r0/D) in
  // front of the centre's plane, so that a smooth Moon is met exactly.
  // The points are taken from the limb plane outward, both ways at once:
  // the nearest usually make the limb, and the bound then skips most others.
  const double cosStep = std::cos(step), sinStep = std::sin(step);
  const double plane = std::asin(r0 / distanceKm);
  double best = -1;
  LimbHeight out{};
  auto visit = [&](double c, double s) {
    Vec3 p = c * u + s * f.e;
    // The cell from the point's place by nearAtan2, which is the cell of
    // its exact place (asin and atan2) but where the place lies within
    // kPlaceMarginDeg of a cell's edge; there, and for the point that makes
    // the limb, the exact place. A point so found is not first held
    // against the map of maxima: few near the limb plane would be skipped.
    double latitude = 0, longitude = 0;
    bool exact = false;
    auto exactPlace = [&] {
      latitude = std::asin(std::clamp(p.z, -1.0, 1.0)) / kDeg;
      longitude = std::atan2(p.y, p.x) / kDeg;
      exact = true;
    };
    GridCell cell{};
    bool near = std::fabs(p.z) <= kNearPoleZ;
    if (near) {
      latitude = nearAtan2(p.z, std::sqrt(1 - p.z * p.z)) / kDeg;
      longitude = nearAtan2(p.y, p.x) / kDeg;
    }
    double h = 0;
    if (near && grid.cellAround(latitude, longitude, kPlaceMarginDeg, cell)) {
      if (!grid.heightIn(cell, h)) {
        return;
      }
    } else {
      exactPlace();
      // Skipped unless the highest terrain near the point could make the limb.
      double rHighest = r0 + grid.highestNear(latitude, longitude) / 1000.0;
      if (!(rHighest * c / (distanceKm - rHighest * s) > best) ||
          !grid.heightAt(latitude, longitude, h)) {
        return;
      }
    }
    double r = r0 + h / 1000;
    double tangent = r * c / (distanceKm - r * s);
    if (tangent > best) {
      best = tangent;
      if (!exact) {
        exactPlace();
      }
      out.latitudeDeg = latitude;
      out.longitudeDeg = longitude < 0 ? longitude + 360 : longitude;
    }
  };
  // A stretch of kStretch points, from the k-th on one side (at cos c and
  // sin s of its theta), is passed over whole when the highest terrain
  // within half a degree of its middle could not make the limb even at
  // its first point, the nearest the limb plane (tan alpha falls away from
  // it at every height): each of its points would be skipped. Within
  // kStretchLatitudeDeg the stretch, 0.16 degree either side of its
  // middle, stays within half a degree of latitude and of longitude of it.
  // The middle's theta is the first point's turned by (kStretch - 1) / 2
  // steps; its place by nearAtan2, well within the half-degree margin.
  const double cosHalf = std::cos((kStretch - 1) / 2.0 * step);
  const double sinHalf = std::sin((kStretch - 1) / 2.0 * step);
  auto stretchSkipped = [&](double side, double c, double s) {
    Vec3 m = (c * cosHalf - side * s * sinHalf) * u + (s * cosHalf + side * c * sinHalf) * f.e;
    double z = std::clamp(m.z, -1.0, 1.0);
    double latitude = nearAtan2(z, std::sqrt(1 - z * z)) / kDeg;
    if (std::fabs(latitude) > kStretchLatitudeDeg) {
      return false;
    }
    double r = r0 + grid.highestAround(latitude, nearAtan2(m.y, m.x) / kDeg) / 1000.0;
    return r * c / (distanceKm - r * s) < best * (1 - 1e-12);
  };
  double cFront = std::cos(plane), sFront = std::sin(plane);  // theta0 + k step
  double cBack = cFront, sBack = sFront;                      // theta0 - k step
  visit(cFront, sFront);
  bool skipFront = false, skipBack = false;
  for (int k = 1; k <= half; ++k) {
    double next = cFront * cosStep - sFront * sinStep;
    sFront = sFront * cosStep + cFront * sinStep;
    cFront = next;
    next = cBack * cosStep + sBack * sinStep;
    sBack = sBack * cosStep - cBack * sinStep;
    cBack = next;
    if ((k - 1) % kStretch == 0) {
      skipFront = stretchSkipped(1, cFront, sFront);
      skipBack = stretchSkipped(-1, cBack, sBack);
    }
    if (!skipFront) {
      visit(cFront, sFront);
    }
    if (!skipBack) {
      visit(cBack, sBack);
    }
  }
  if (best >= 0) {
    best = std::atan(best);
  }
  double smooth = std::asin(smoothRadiusKm / distanceKm);
  out.covered = best >= 0;
  if (!out.covered) best = smooth;
  out.heightKm = distanceKm * std::sin(best) - smoothRadiusKm;
  out.heightArcsec = (best - smooth) * kArcsecondsPerRadian;
  out.polar = out.covered && std::fabs(out.latitudeDeg) > kPolarLatitudeDeg;
  return out;
}

}  // namespace

LimbHeight limbHeight(const LimbGrid& grid, const LimbView& view, double axisAngleDeg,
                      double smoothRadiusKm) {
  return heightOn(grid, frameOf(view), view.distanceKm, axisAngleDeg, smoothRadiusKm);
}

std::vector<LimbHeight> limbProfile(const LimbGrid& grid, const LimbView& view,
                                    double firstAxisAngleDeg, double stepDeg, int count,
                                    double smoothRadiusKm) {
  Frame f = frameOf(view);
  std::vector<LimbHeight> out;
  out.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    out.push_back(
        heightOn(grid, f, view.distanceKm, firstAxisAngleDeg + i * stepDeg, smoothRadiusKm));
  }
  return out;
}

ContactMotion contactMotion(const PlaneState& plane, double moonDistanceEarthRadii) {
  double normalRate = (plane.u * plane.a + plane.v * plane.b) / plane.L;  // Earth radii per hour
  ContactMotion m{};
  m.normalSpeed = std::fabs(normalRate) / moonDistanceEarthRadii * kArcsecondsPerRadian / 3600;
  m.contactAngle = std::acos(std::clamp(std::fabs(normalRate) / plane.n, 0.0, 1.0)) * kRadToDeg;
  return m;
}

LimbCorrection limbCorrection(const LimbGrid& grid, const LimbView& view, double axisAngleDeg,
                              const ContactMotion& motion, bool disappearance,
                              double smoothRadiusKm) {
  LimbHeight h = limbHeight(grid, view, axisAngleDeg, smoothRadiusKm);
  LimbCorrection c{};
  c.heightMetres = h.heightKm * 1000;
  c.heightArcsec = h.heightArcsec;
  c.shiftSeconds = contactShiftSeconds(h.heightArcsec, motion.normalSpeed, disappearance);
  c.illConditioned = motion.contactAngle > kIllConditionedContactDeg;
  c.polar = h.polar;
  return c;
}

double contactShiftSeconds(double heightArcsec, double normalSpeedArcsecPerSecond,
                           bool disappearance) {
  double shift = heightArcsec / normalSpeedArcsecPerSecond;
  return disappearance ? -shift : shift;
}

}  // namespace ocultacoes::sky
