#pragma once

#include <array>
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

/// A geocentric conjunction found by the screening of many stars: one whose
/// shadow can reach a site.
struct ScreenedConjunction {
  std::size_t star;        // index of the star in the searched list
  double julianDayTt;      // closest approach of the shadow axis to the Earth's centre, JD (TT)
  double minimumDistance;  // of the axis from the Earth's centre then, Earth radii
};

/// The conjunctions of many stars with the sampled Moon (light-time
/// positions, km) between `fromJdTt` and `toJdTt` (inside the track) whose
/// axis comes within `reach` Earth radii of the Earth's centre, found piece
/// by piece in time so that memory does not grow with the span.
///
/// The axis distance D of a star is formed at a sample of the Moon. Between
/// two samples D can fall no faster than `kMaxAxisSpeed`, so an interval
/// whose ends hold D1 and D2 stays above (D1 + D2 - kMaxAxisSpeed * step)/2
/// throughout; every run of intervals where that bound reaches `reach` is
/// searched for the least distance of the interpolated track (golden
/// section: over the hours such a run spans the Moon's geocentric path is
/// straight to a few thousandths, so D has one minimum there). The samples
/// decide only which intervals cannot hold a conjunction.
///
/// D is formed only where it can matter. An interval that passes the bound
/// has an end with D <= reach + slack/2 in front of the Earth (the other end,
/// a quarter of a day away, cannot be behind it with so small a D), that is a
/// star within asin((reach + slack/2)/|Moon|) of the Moon's direction. Each
/// piece bounds every star's interpolated direction by a cap (the places it
/// interpolates between lie in it, and so does every point between them);
/// the stars sorted by ecliptic longitude give, for each sample, the few
/// whose cap can lie that close to the Moon (a cap of angular radius R about
/// a direction at latitude b spans asin(sin R / cos b) of longitude either
/// side). The runs, and so the conjunctions, are exactly those of forming D
/// at every sample for every star.
///
/// Notes:
/// 1. The star's unaberrated direction is interpolated between places
///    `kStarKnotDays` apart; the Moon's light-time position and that
///    direction give the star's shadow geometry up to the common rotation
///    by the star's aberration, which does not change D. The caller's margin
///    in `reach` covers the interpolations.
/// 2. The places come from one `ephemeris::PlaceFrame` per knot, shared by
///    every star.
class ConjunctionScreen {
 public:
  ConjunctionScreen(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                    const std::vector<ephemeris::StarRecord>& stars, double fromJdTt, double toJdTt,
                    double reach);

  /// The pieces of the span, searched in order.
  std::size_t pieces() const { return pieceStart_.empty() ? 0 : pieceStart_.size() - 1; }
  /// The conjunctions of piece `p` (its runs of intervals start in it),
  /// sorted by instant, then star. Pieces are searched in order, each once.
  std::vector<ScreenedConjunction> search(std::size_t p);
  /// Every conjunction of a later piece falls at or after this instant, JD (TT).
  double laterFrom(std::size_t p) const;
  /// A star's interpolated unaberrated direction at `jd` within the piece
  /// last searched (a day either side included).
  ephemeris::Vec3 starDirection(std::size_t star, double jd) const;

 private:
  struct Window {
    std::size_t base = 0;   // knot index of places[0]
    std::size_t count = 0;  // places held
    std::array<ephemeris::Vec3, 4> places{};
  };
  double sampleJd(std::size_t k) const;
  void slideWindows(std::size_t p);

  const SampledTrack& moon_;
  const std::vector<ephemeris::StarRecord>& stars_;
  double fromJdTt_, toJdTt_, reach_;
  std::size_t first_ = 0;      // global index of the first sample searched
  std::size_t intervals_ = 0;  // intervals from it
  double knotFirstJd_ = 0, knotStepDays_ = 1;
  std::vector<ephemeris::PlaceFrame> frames_;  // one per knot
  std::vector<std::size_t> pieceStart_;        // first interval of each piece, and the end
  std::vector<Window> windows_;                // one per star
};

/// Every conjunction of one star (see ConjunctionScreen), tagged `starIndex`.
std::vector<ScreenedConjunction> findConjunctions(const SampledTrack& moon,
                                                  const ephemeris::Ephemeris& eph,
                                                  const ephemeris::StarRecord& star,
                                                  std::size_t starIndex, double fromJdTt,
                                                  double toJdTt, double reach);

/// The distance of the Moon's shadow axis from the Earth's centre, Earth
/// radii, for a Moon position (km) and a star direction (unit vector).
double axisDistance(ephemeris::Vec3 moonKm, ephemeris::Vec3 starUnit);

}  // namespace ocultacoes::eventos
