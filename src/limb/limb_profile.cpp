/*
 * Measures how far the limb stands above or below a smooth sphere at a given angle around the
 * disc. A view gives one frame of directions; the search walks an arc of the surface across the
 * limb in that frame, keeps the sample of largest angular radius and turns it into a height. A
 * profile repeats the search with one shared frame, and a separate helper turns arcseconds into a
 * shift in time.
 */
#include "limb/limb_profile.hpp"

#include <algorithm>
#include <cmath>

#include "sky/angles.hpp"

namespace ocultacoes::limb {

namespace {

using sky::kArcsecondsPerRadian;
constexpr double kDeg = sky::kDegToRad;

struct Direction {
  double x, y, z;
};

Direction along(Direction a, double ka, Direction b, double kb) {
  return {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
}

/// The observer's direction e, the projected pole n and the sky's east e x n.
struct Frame {
  Direction e, n, east;
};

// The latitude must stay clear of +-90, where cos(b) goes to 0 and the projected pole has no
// direction. At l = b = 0, e is (1, 0, 0), n is (0, 0, 1) and east is (0, -1, 0), so axis angle 90
// meets longitude 270.
Frame frameOf(const LimbView& view) {
  double l = view.librationLongitudeDeg * kDeg;
  double b = view.librationLatitudeDeg * kDeg;
  Frame f{};
  f.e = {std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b)};
  // The pole (0, 0, 1) less its part along e, made a unit vector.
  f.n = along({0, 0, 1}, 1 / std::cos(b), f.e, -std::sin(b) / std::cos(b));
  f.east = {f.e.y * f.n.z - f.e.z * f.n.y, f.e.z * f.n.x - f.e.x * f.n.z,
            f.e.x * f.n.y - f.e.y * f.n.x};
  return f;
}

LimbHeight heightOn(const LimbGrid& grid, const Frame& f, double distanceKm, double axisAngleDeg,
                    double smoothRadiusKm) {
  double aa = axisAngleDeg * kDeg;
  Direction u = along(f.n, std::cos(aa), f.east, std::sin(aa));
  // Half a grid row in radians: 10 rows per degree give 0.05 degree, 20 samples for each degree of
  // the window on either side.
  const double step = 0.5 / grid.rowsPerDegree() * kDeg;
  const int half = static_cast<int>(std::lround(kLimbWindowDeg * kDeg / step));
  const double r0 = grid.sphereRadiusKm();
  double best = -1;
  LimbHeight out{};
  for (int k = -half; k <= half; ++k) {
    double theta = k * step;
    Direction p = along(u, std::cos(theta), f.e, std::sin(theta));
    double latitude = std::asin(std::clamp(p.z, -1.0, 1.0)) / kDeg;
    double longitude = std::atan2(p.y, p.x) / kDeg;
    double h = 0;
    if (!grid.heightAt(latitude, longitude, h)) continue;
    double r = r0 + h / 1000;
    // Positive theta leans toward the observer, so r sin(theta) shortens the distance while r
    // cos(theta) is the offset across the line of sight.
    double alpha = std::atan2(r * std::cos(theta), distanceKm - r * std::sin(theta));
    if (alpha > best) {
      best = alpha;
      out.latitudeDeg = latitude;
      out.longitudeDeg = longitude < 0 ? longitude + 360 : longitude;
    }
  }
  double smooth = std::asin(smoothRadiusKm / distanceKm);
  // best is still -1 when no sample had a height; the smooth limb then stands in, and both heights
  // come out as 0 apart from rounding.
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
  // A negative count is raised to 0 before the conversion to an unsigned size, which would
  // otherwise ask for a huge block.
  out.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    out.push_back(
        heightOn(grid, f, view.distanceKm, firstAxisAngleDeg + i * stepDeg, smoothRadiusKm));
  }
  return out;
}

// A raised limb hides earlier and uncovers later: 1 arcsecond at 0.5 arcseconds per second gives
// -2 s for a disappearance and +2 s for a reappearance. The speed must not be 0.
double contactShiftSeconds(double heightArcsec, double normalSpeedArcsecPerSecond,
                           bool disappearance) {
  double shift = heightArcsec / normalSpeedArcsecPerSecond;
  return disappearance ? -shift : shift;
}

}  // namespace ocultacoes::limb
