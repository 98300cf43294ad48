#pragma once

#include "companion/iso_time.hpp"
#include "elements/element_set.hpp"
#include "ephemeris/ephemeris.hpp"
#include "mapa/graze_sheet.hpp"

namespace ocultacoes::mapa {

/// The sheet's sky from the ephemeris: the Sun and the Moon at the UT of the
/// elements' day, seen from the site on the true equator and equinox of
/// date; TT - UT is the elements' own.
class EphemerisSky : public SheetSky {
 public:
  EphemerisSky(const ephemeris::Ephemeris& eph, const ElementSet& elements,
               const companion::CalendarDate& day)
      : eph_(eph), elements_(elements), day_(day) {}
  std::optional<SheetSkyPoint> at(double ut, double latitude, double longitudeEast,
                                  double heightMetres) const override;

 private:
  const ephemeris::Ephemeris& eph_;
  const ElementSet& elements_;
  companion::CalendarDate day_;
};

}  // namespace ocultacoes::mapa
