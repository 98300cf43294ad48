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
  ephemeris::StarPlace star;   // at T0 (as the fit had it)
};

/// The occultation elements of a conjunction, fitted as the elements tool
/// fits them (`ephemeris::fitElementsFrom`: T0, sampling, fit interval,
/// least squares, rounding and title are that fit's) over an axis sampled
/// from the shared Moon track, with the star's place and the sidereal time
/// interpolated between their values at the ends of the sampled hours
/// (within 0.001 arcseconds), so that a season of conjunctions costs no
/// more lunar ephemeris calls than the track itself.
///
/// The elements come back as `asWritten` gives them.
TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star, const Conjunction& conjunction);

}  // namespace ocultacoes::eventos

namespace ocultacoes::eventos {

/// The elements as the calculator reads them back from the file
/// `formatElementFile` writes (the fit has already rounded every number to
/// 13 significant digits, so the reader keeps them). The search computes
/// every site from these, so the calculator gives the same contacts from
/// the written file, bit for bit.
ElementSet asWritten(const ElementSet& elements);

}  // namespace ocultacoes::eventos
