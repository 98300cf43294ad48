#pragma once

#include <cstddef>
#include <vector>

#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/sampled_track.hpp"

namespace ocultacoes::eventos {

/// Upper bound of the speed of the Moon's shadow axis across the
/// fundamental plane, Earth radii per day. The Moon's geocentric speed
/// never exceeds 1.09 km/s (0.615 Earth radii per hour, at perigee); the
/// projection onto the plane can only shorten it, and the slow turning of
/// the plane with the star's place adds less than 1e-4 of that.
inline constexpr double kMaxAxisSpeed = 0.70 * 24;

/// Days between the star places the screening interpolates. The star's
/// unaberrated place of date moves smoothly (precession, nutation, parallax,
/// proper motion); the straight line between places half a year apart
/// stays within 3 arcseconds of it (the semi-annual nutation term), which
/// is 0.001 Earth radii at the Moon.
inline constexpr double kStarKnotDays = 180;

/// A geocentric conjunction of a star whose shadow can reach a site.
struct Conjunction {
  std::size_t star;        // index of the star in the searched list
  double julianDayTt;      // closest approach of the shadow axis to the Earth's centre, JD (TT)
  double minimumDistance;  // of the axis from the Earth's centre then, Earth radii
};

/// Every conjunction of `star` with the sampled Moon (light-time positions,
/// km) between `fromJdTt` and `toJdTt` (inside the track) whose axis comes
/// within `reach` Earth radii of the Earth's centre.
///
/// The axis distance D is formed at every sample. Between two samples D can
/// fall no faster than `kMaxAxisSpeed`, so an interval whose ends hold D1
/// and D2 stays above (D1 + D2 - kMaxAxisSpeed * step)/2 throughout; every
/// run of intervals where that bound reaches `reach` is searched for the
/// least distance of the interpolated track (golden section: over the hours
/// such a run spans the Moon's geocentric path is straight to a few
/// thousandths, so D has one minimum there). The samples decide only which
/// intervals cannot hold a conjunction.
///
/// Notes:
/// 1. The star's unaberrated direction is interpolated between places
///    `kStarKnotDays` apart; the Moon's light-time position and that
///    direction give the star's shadow geometry up to the common rotation
///    by the star's aberration, which does not change D. The caller's margin
///    in `reach` covers the interpolations.
std::vector<Conjunction> findConjunctions(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                          const ephemeris::StarRecord& star, std::size_t starIndex,
                                          double fromJdTt, double toJdTt, double reach);

/// The distance of the Moon's shadow axis from the Earth's centre, Earth
/// radii, for a Moon position (km) and a star direction (unit vector).
double axisDistance(ephemeris::Vec3 moonKm, ephemeris::Vec3 starUnit);

}  // namespace ocultacoes::eventos
