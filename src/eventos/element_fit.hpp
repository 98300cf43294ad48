#pragma once

#include "elements/element_set.hpp"
#include "eventos/catalogue_star.hpp"
#include "eventos/conjunction_search.hpp"
#include "eventos/sampled_track.hpp"
#include "eventos/sky_source.hpp"

namespace ocultacoes::eventos {

/// The elements of one conjunction and what they were made from.
struct FittedElements {
  ElementSet elements;       // as the calculator reads them
  double dateJd;             // Julian day of 0 h of the date of T0 (the same number on the TT and UT scales)
  double fitStartHours;      // fit interval, hours from T0
  double fitEndHours;        //
  double largestResidual;    // of x and y over the fit interval against the track, arcseconds
  StarPlace star;            // at T0
};

/// The occultation elements of a conjunction, made the way the elements
/// tool makes them, from the shared Moon track:
/// - T0 the whole TT hour nearest to the closest approach, from 0 h TT of
///   its date; deltaT from the ephemeris at T0;
/// - the fundamental plane perpendicular to the star's apparent place at T0,
///   x east, y north, in Earth radii of 6378.140 km; L0 the Moon's radius
///   0.2725076, cone factor 0;
/// - the Moon turned by the rotation that takes the star's geometric place
///   into its apparent one, so that the Moon keeps its true offset from the
///   star ("aberration as for the star");
/// - x and y least-squares quadratics, sampled every 0.05 h over the part
///   of T0 +- 3 h where the axis is within 1.5 Earth radii of the centre,
///   and never less than 2 h either side of the closest approach;
/// - d the star's apparent declination, mu(t) = GAST at the UT numerically
///   equal to T0 + t minus the apparent right ascension, a line through the
///   ends of the fit interval (GAST is linear there to 1e-4 arcseconds).
FittedElements fitElements(const SampledTrack& moon, const SkySource& sky,
                           const CatalogueStar& star, const Conjunction& conjunction);

}  // namespace ocultacoes::eventos
