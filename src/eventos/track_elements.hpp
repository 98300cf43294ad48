#pragma once

#include "elements/element_set.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/conjunction_search.hpp"
#include "eventos/sampled_track.hpp"

namespace ocultacoes::eventos {

/// The elements of one conjunction and what they were made from.
struct TrackElements {
  ElementSet elements;  // exactly as the calculator reads them back from their file
  double dateJd;  // Julian day of 0 h of the date of T0 (the same number on the TT and UT scales)
  double fitStartHours;       // fit interval, hours from T0
  double fitEndHours;         //
  ephemeris::StarPlace star;  // at T0 (as the fit had it)
};

/// What the fit of one conjunction takes from the ephemeris library: the
/// star's place and the sidereal time at the ends of the sampled hours
/// (T0 -+ the fit's half span) and the TT - UT of the elements.
struct FitInputs {
  ephemeris::StarPlace firstPlace, lastPlace;  //
  double firstSiderealDeg, lastSiderealDeg;    // at the UT numerically equal to those TT instants
  double deltaTSeconds;                        // the library's at the conjunction, to 1 ms
};

/// The instants, JD (TT), at which FitInputs holds the place and the
/// sidereal time of a conjunction: T0 -+ the fit's half span.
struct FitSpan {
  double firstJd, lastJd;
};
FitSpan fitSpanOf(const ScreenedConjunction& conjunction);

/// The TT - UT the elements of a conjunction at `jdTt` carry: the
/// library's at that instant, kept to the millisecond.
double elementsDeltaT(const ephemeris::Ephemeris& eph, double jdTt);

/// The occultation elements of a conjunction, fitted as the elements tool
/// fits them (`ephemeris::fitElementsFrom`: T0, sampling, fit interval,
/// least squares, rounding and title are that fit's) over an axis sampled
/// from the shared Moon track, with the star's place and the sidereal time
/// interpolated between their values at the ends of the sampled hours
/// (within 0.001 arcseconds), so that a season of conjunctions costs no
/// more lunar ephemeris calls than the track itself.
///
/// No library call is made here (`eph` is not used with the inputs given),
/// so fits may run on several threads at once.
///
/// Notes:
/// 1. The fit rounds every number to 13 significant digits, and the elements
///    file is written so that its reader gives each number back exactly: the
///    elements are already what the calculator reads from their file.
TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star,
                                const ScreenedConjunction& conjunction, const FitInputs& inputs);

/// The same, the inputs taken from the library.
TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star,
                                const ScreenedConjunction& conjunction);

}  // namespace ocultacoes::eventos
