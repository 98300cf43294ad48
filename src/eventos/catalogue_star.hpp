#pragma once

#include <string>

namespace ocultacoes::eventos {

/// A star as a catalogue gives it: ICRS place at epoch J2000.0 with its
/// space motion.
struct CatalogueStar {
  std::string name;          // as the catalogue writes it
  double raDeg;              // ICRS right ascension, degrees
  double decDeg;             // ICRS declination, degrees
  double pmRaMasPerYear;     // proper motion in right ascension times cos(dec), mas per year
  double pmDecMasPerYear;    // proper motion in declination, mas per year
  double parallaxMas;        // mas
  double radialVelocityKmS;  // km/s, positive receding
  double magnitude;          // visual magnitude
};

}  // namespace ocultacoes::eventos
