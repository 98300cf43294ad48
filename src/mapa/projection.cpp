/*
 * Fits a requested region into a pixel frame and turns longitudes and latitudes into picture
 * points. The constructor settles the centre, scale, shown box and frame size once, and the other
 * methods only read them. project brings the longitude near the centre, then hands over to
 * projectUnwrapped, which takes it as given.
 */
#include "mapa/projection.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/constants.hpp"

namespace ocultacoes::mapa {

MapProjection::MapProjection(GeoBox requested, double frameLeft, double frameTop, double frameWidth,
                             double frameHeight)
    : left_(frameLeft), top_(frameTop), width_(frameWidth), height_(frameHeight) {
  double south = std::clamp(requested.south, -90.0, 90.0);
  double north = std::clamp(requested.north, south, 90.0);
  double lonSpan = std::clamp(requested.east - requested.west, 0.0, 360.0);
  double latSpan = north - south;
  lambda0_ = requested.west + (requested.east - requested.west) / 2;
  phi0_ = (south + north) / 2;
  phi1_ = phi0_;
  cosPhi1_ = std::max(0.2, std::cos(phi1_ * DR));

  // The largest scale at which the region fits, then the region widened
  // to fill the frame on the other axis, within the sphere.
  double scale = std::min(frameWidth / std::max(lonSpan * cosPhi1_, 1e-9),
                          frameHeight / std::max(latSpan, 1e-9));
  // The axis with room to spare is widened: 10 by 10 degrees centred on the equator, in 1010 by
  // 680 pixels, gives scale 68 and a longitude span of 14.85.
  lonSpan = std::min(360.0, frameWidth / (scale * cosPhi1_));
  latSpan = std::min(180.0, frameHeight / scale);
  scale_ = scale;
  width_ = lonSpan * cosPhi1_ * scale;
  height_ = latSpan * scale;
  // Shifts the centre so that the box stays within -90..90; phi1_ keeps the requested middle, on
  // which the scale rests.
  phi0_ = std::clamp(phi0_, -90 + latSpan / 2, 90 - latSpan / 2);
  box_ = {lambda0_ - lonSpan / 2, lambda0_ + lonSpan / 2, phi0_ - latSpan / 2, phi0_ + latSpan / 2};
}

double MapProjection::unwrap(double lonDeg) const {
  double d = std::remainder(lonDeg - lambda0_, 360.0);
  return lambda0_ + d;
}

PixelPoint MapProjection::project(double lonDeg, double latDeg) const {
  return projectUnwrapped(unwrap(lonDeg), latDeg);
}

PixelPoint MapProjection::projectUnwrapped(double lon, double latDeg) const {
  return {left_ + width_ / 2 + scale_ * cosPhi1_ * (lon - lambda0_),
          top_ + height_ / 2 - scale_ * (latDeg - phi0_)};
}

}  // namespace ocultacoes::mapa
