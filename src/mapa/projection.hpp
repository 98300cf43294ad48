#pragma once

namespace ocultacoes::mapa {

/// A region of the Earth in degrees. Longitudes positive EAST and unwrapped:
/// west < east, and east - west <= 360 (east may pass 180 for a region that
/// straddles the antimeridian).
struct GeoBox {
  double west, east;    // degrees
  double south, north;  // degrees, -90..90
};

/// A point of the picture, pixels from its top left corner.
struct PixelPoint {
  double x, y;
};

/// The equirectangular (equidistant cylindrical) projection of a region onto
/// a frame of pixels: x = x0 + s cos(phi1) (lambda - lambda0), y = y0 - s (phi - phi0),
/// with lambda0, phi0 the centre of the region and phi1 its standard parallel.
///
/// Notes:
/// 1. Chosen for path maps because meridians and parallels are straight,
///    evenly spaced lines (a graticule labelled along the frame, and limit
///    lines sampled at equal steps of longitude are drawn at equal steps
///    across the map); distances are true along every meridian and along the
///    standard parallel, where shapes are also true; it is defined over the
///    whole sphere, poles included, so a path of any extent fits.
/// 2. The standard parallel is the middle latitude of the requested region,
///    its cosine held at 0.2 or more so that a polar region keeps a sane width.
/// 3. The requested region is widened on one axis to fill the frame; a region
///    wider than 360 degrees or taller than 180 is cut to it and the frame
///    shrinks instead.
class MapProjection {
 public:
  MapProjection(GeoBox requested, double frameLeft, double frameTop, double frameWidth,
                double frameHeight);

  /// The point of a longitude (degrees east, any value: brought within 180
  /// degrees of the centre) and latitude.
  PixelPoint project(double lonDeg, double latDeg) const;

  /// The point of a longitude taken as it is (degrees east, not brought near
  /// the centre: a copy of a line shifted by 360 degrees).
  PixelPoint projectUnwrapped(double lonDeg, double latDeg) const;

  /// A longitude brought to within 180 degrees of the central meridian.
  double unwrap(double lonDeg) const;

  GeoBox box() const { return box_; }                   // the region shown
  double centralLongitude() const { return lambda0_; }  // degrees east
  double centralLatitude() const { return phi0_; }      // degrees
  double standardParallel() const { return phi1_; }     // degrees
  double pixelsPerDegree() const { return scale_; }     // pixels per degree of latitude
  double pixelsPerDegreeLongitude() const { return scale_ * cosPhi1_; }  // along a parallel
  double frameLeft() const { return left_; }                             // pixels
  double frameTop() const { return top_; }                               // pixels
  double frameWidth() const { return width_; }                           // pixels
  double frameHeight() const { return height_; }                         // pixels

 private:
  GeoBox box_;
  double lambda0_, phi0_, phi1_, cosPhi1_, scale_;
  double left_, top_, width_, height_;
};

}  // namespace ocultacoes::mapa
