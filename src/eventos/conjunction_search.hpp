#pragma once

#include <cstddef>
#include <vector>

#include "eventos/catalogue_star.hpp"
#include "eventos/sampled_track.hpp"
#include "eventos/sky_source.hpp"

namespace ocultacoes::eventos {

/// The Earth's equatorial radius, km: the unit of the fundamental plane.
inline constexpr double kEarthRadiusKm = 6378.140;

/// The Moon's radius in Earth radii: the shadow radius of a star.
inline constexpr double kMoonRadius = 0.2725076;

/// Upper bound of the speed of the Moon's shadow axis across the
/// fundamental plane, Earth radii per day. The Moon's geocentric speed
/// never exceeds 1.09 km/s (0.615 Earth radii per hour, at perigee); the
/// projection onto the plane can only shorten it, and the turning of the
/// plane with the star's changing aberration adds less than 1e-4 of that.
inline constexpr double kMaxAxisSpeed = 0.70 * 24;

/// A geocentric conjunction of a star whose shadow can reach a site.
struct Conjunction {
  std::size_t star;      // index of the star in the searched list
  double julianDayTt;    // closest approach of the shadow axis to the Earth's centre, JD (TT)
  double minimumDistance;  // of the axis from the Earth's centre then, Earth radii
};

/// Every conjunction of `star` with the sampled Moon between `fromJdTt` and
/// `toJdTt` (inside the track) whose axis comes within `reach` Earth radii
/// of the Earth's centre.
///
/// The axis distance D is formed at every sample. Between two samples D can
/// fall no faster than `kMaxAxisSpeed`, so an interval whose two ends hold
/// D1 and D2 stays above (D1 + D2 - kMaxAxisSpeed * step)/2 throughout; every
/// interval where that bound reaches `reach` is searched, and the exact
/// minimum of the interpolated track found in it (golden section on a
/// function with one minimum: the Moon's geocentric path is straight to a
/// few thousandths over the hours such a run of intervals spans). Nothing
/// is decided from the samples except which intervals cannot hold a
/// conjunction.
///
/// Notes:
/// 1. The star's direction is taken at knots ten days apart and
///    interpolated; the error, below 0.1 arcseconds, is far inside the
///    margin the caller puts into `reach`.
std::vector<Conjunction> findConjunctions(const SampledTrack& moon, const SkySource& sky,
                                          const CatalogueStar& star, std::size_t starIndex,
                                          double fromJdTt, double toJdTt, double reach);

/// The distance of the Moon's shadow axis from the Earth's centre, Earth
/// radii, for a Moon position (km) and a star direction (unit vector).
double axisDistance(Vector3 moonKm, Vector3 starUnit);

}  // namespace ocultacoes::eventos
