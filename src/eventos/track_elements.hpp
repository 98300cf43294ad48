#pragma once

#include "elements/element_set.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/conjunction_search.hpp"
#include "eventos/sampled_track.hpp"

namespace ocultacoes::eventos {

/// The elements of one conjunction and what they were made from.
struct TrackElements {
  ElementSet elements;         // exactly as the calculator reads them back from their file
  double dateJd;               // Julian day of 0 h of the date of T0 (the same number on the TT and UT scales)
  double fitStartHours;        // fit interval, hours from T0
  double fitEndHours;          //
  ephemeris::StarPlace star;   // at T0
};

/// The occultation elements of a conjunction, made as the elements tool
/// makes them (`ephemeris::fitElements`) but from the shared Moon track, so
/// that a season of conjunctions costs no more ephemeris calls than the
/// track itself:
/// - T0 the whole TT hour nearest to the closest approach, from 0 h TT of
///   its date; deltaT the library's at the closest approach;
/// - the fundamental plane perpendicular to the star's apparent place at T0,
///   x east, y north, in Earth radii; L0 the Moon's radius, cone factor 0;
/// - the Moon turned by the star's aberration rotation (`turnAsStar`);
/// - x and y least-squares quadratics, sampled every 0.05 h over the part
///   of T0 +- 3 h where the axis is within 1 + L0 + 0.1 Earth radii of the
///   centre, and never less than 2 h either side of the closest approach;
/// - d the star's apparent declination at T0, mu(t) = GAST at the UT
///   numerically equal to T0 + t minus the apparent right ascension, the
///   line through the ends of the fit interval (GAST is linear there to
///   1e-4 arcseconds, so this is the least-squares line).
///
/// The elements come back as `asWritten` gives them.
TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star, const Conjunction& conjunction);

}  // namespace ocultacoes::eventos

namespace ocultacoes::eventos {

/// The elements as the calculator reads them back from the file
/// `formatElementFile` writes, every number first rounded to 13 significant
/// digits as the elements tool rounds its own (far below what a contact
/// time can show). The search computes every site from these, so the
/// calculator gives the same contacts from the written file, bit for bit.
ElementSet asWritten(const ElementSet& elements);

}  // namespace ocultacoes::eventos
