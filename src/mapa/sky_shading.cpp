/*
 * Works out where on Earth the Sun or Moon stands high enough, as a circle about the point beneath
 * it, and traces that circle for drawing. sunCap and moonCap each reduce a time to a SkyCap in
 * degrees, and capEdge turns either into a polyline that outsideCapPath cuts from the map frame.
 * No state is kept between calls.
 */
#include "mapa/sky_shading.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/constants.hpp"
#include "geometry/observer_site.hpp"
#include "geometry/plane_state.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr double kMoonMeanDistance = 60.27;  // Earth radii
constexpr double kHorizonRefractionDeg = 34.0 / 60;

using sky::normalisePositive;

}  // namespace

SkyCap sunCap(double jdUt, double altitudeDeg) {
  double n = jdUt - 2451545.0;
  double meanLongitude = normalisePositive(280.460 + 0.9856474 * n);
  double anomaly = normalisePositive(357.528 + 0.9856003 * n) * DR;
  // The series terms are in degrees, so meanLongitude stays in degrees until the sum is converted,
  // while anomaly is already in radians.
  double lambda = (meanLongitude + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * DR;
  double epsilon = (23.439 - 0.0000004 * n) * DR;
  double ra = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda)) * RD;
  double dec = std::asin(std::sin(epsilon) * std::sin(lambda)) * RD;
  double gmst = normalisePositive(280.46061837 + 360.98564736629 * n);
  double longitude = sky::normaliseSigned(ra - gmst);
  // A negative altitude widens the cap past a hemisphere: -18 gives a radius of 108.
  return {dec, longitude, 90 - altitudeDeg};
}

SkyCap moonCap(const ElementSet& elements, double t) {
  PlaneState p = evaluatePlane(elements, siteFromGeodetic(0, 0, 0), t);
  // The Greenwich frame: the star's sub-point is at longitude -H.
  double lambda = -p.H;
  double k[3] = {p.cosD * std::cos(lambda), p.cosD * std::sin(lambda), p.sinD};
  double east[3] = {-std::sin(lambda), std::cos(lambda), 0};
  double north[3] = {-p.sinD * std::cos(lambda), -p.sinD * std::sin(lambda), p.cosD};
  double moon[3];
  for (int i = 0; i < 3; ++i) {
    moon[i] = kMoonMeanDistance * k[i] + p.x * east[i] + p.y * north[i];
  }
  double r = std::sqrt(moon[0] * moon[0] + moon[1] * moon[1] + moon[2] * moon[2]);
  // Up where the angle from the sub-point has cos >= 1/r - sin(refraction):
  // the topocentric altitude sin h = (M.n - 1)/|M - n| with |M - n| ~ r.
  double c = std::clamp(1 / r - std::sin(kHorizonRefractionDeg * DR), -1.0, 1.0);
  return {std::asin(moon[2] / r) * RD, std::atan2(moon[1], moon[0]) * RD, std::acos(c) * RD};
}

std::vector<std::pair<double, double>> capEdge(const SkyCap& cap, double stepDeg) {
  std::vector<std::pair<double, double>> edge;
  double phi0 = cap.latitude * DR, lambda0 = cap.longitude * DR, rho = cap.radiusDeg * DR;
  int count = static_cast<int>(std::ceil(360 / stepDeg));
  // Runs to count inclusive, repeating the first azimuth, so that last longitude minus first tells
  // outsideCapPath whether the edge circles a pole.
  for (int i = 0; i <= count; ++i) {
    double azimuth = sky::kTwoPi * i / count;
    double sinPhi =
        std::sin(phi0) * std::cos(rho) + std::cos(phi0) * std::sin(rho) * std::cos(azimuth);
    double phi = std::asin(std::clamp(sinPhi, -1.0, 1.0));
    double lambda = lambda0 + std::atan2(std::sin(azimuth) * std::sin(rho) * std::cos(phi0),
                                         std::cos(rho) - std::sin(phi0) * sinPhi);
    double lon = lambda * RD;
    if (!edge.empty()) {
      // Takes the turn nearest the previous point: after 179, a raw -179 becomes 181.
      lon = edge.back().first + std::remainder(lon - edge.back().first, 360.0);
    }
    edge.emplace_back(lon, phi * RD);
  }
  return edge;
}

}  // namespace ocultacoes::mapa
