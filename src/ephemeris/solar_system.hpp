#pragma once

// The planets and the bright asteroids the Moon can pass in front of: their
// names, sizes and apparent places from the ephemeris files.
//
// API summary:
//   kBodies                         Mercury .. Neptune, Ceres, Pallas, Juno, Vesta
//   findBody("saturn")              by its Portuguese or English name, any case, with or
//                                   without accents ("Vênus", "venus", "JUPITER")
//   bodyPlace(eph, body, jdTt)      BodyPlace: apparent and unaberrated direction, distance
//   bodyLook(eph, body, jdTt)       BodyLook: apparent diameter, magnitude, phase
//   bodyPlaceBetween(a, b, jdTt)    BodyPlace interpolated between two

#include <span>
#include <string>
#include <string_view>

#include "ephemeris/ephemeris.hpp"

namespace ocultacoes::ephemeris {

/// A body of the solar system with an ephemeris in the installed files.
struct BodyRecord {
  int number;            // the library's body number
  const char* name;      // Portuguese name, as titles and tables give it ("Vênus")
  const char* fileName;  // ASCII, for titles of elements files and file names ("Venus")
  const char* english;   // English name, also accepted when typed
  double radiusKm;       // equatorial radius (mean radius for an asteroid), km
  bool asteroid;         //
};

/// Mercury to Neptune, then Ceres, Pallas, Juno and Vesta. The radii of the
/// planets are the equatorial radii of the IAU Working Group on Cartographic
/// Coordinates and Rotational Elements (Archinal et al. 2018, Celest. Mech.
/// Dyn. Astr. 130:22); those of the asteroids are mean radii of published
/// shape models, rounded to the km (their discs stay under 1 arcsecond).
extern const std::span<const BodyRecord> kBodies;

/// The body typed by name: Portuguese or English, any case, accents
/// optional ("Saturno", "saturn", "Vênus", "venus", "Júpiter"); nullptr when
/// no body has that name.
const BodyRecord* findBody(std::string_view typed);

/// The body by its library number; nullptr when not one of kBodies.
const BodyRecord* bodyByNumber(int number);

/// A body at one instant, on the true equator and equinox of date.
struct BodyPlace {
  StarPlace direction;       // apparent and unaberrated unit vectors, RA and Dec
  double distanceRadii = 0;  // geocentric distance, corrected for light time, Earth radii
};

/// The body's place at `jdTt` between two of its places (straight line
/// through both, as placeBetween; the distance linear).
BodyPlace bodyPlaceBetween(const BodyPlace& a, const BodyPlace& b, double jdTt);

/// How a body looks from the Earth's centre at one instant.
struct BodyLook {
  double diameterArcsec = 0;       // apparent diameter of the disc (equatorial), arcseconds
  double magnitude = 0;            // apparent visual magnitude
  double illuminatedFraction = 0;  // of the disc, 0..1
  double phaseAngleDeg = 0;        // Sun - body - Earth, degrees
  double distanceAu = 0;           // geocentric distance, au
};

/// The geocentric apparent direction of `body` at `jdTt` (JD TT) with its
/// unaberrated one (light time and deflection kept, annual aberration left
/// out) and its distance. Throws EphemerisError outside the files.
BodyPlace bodyPlace(const Ephemeris& eph, const BodyRecord& body, double jdTt);

/// The body's apparent diameter (from `radiusKm` and its distance),
/// magnitude, illuminated fraction and phase angle at `jdTt` (JD TT).
BodyLook bodyLook(const Ephemeris& eph, const BodyRecord& body, double jdTt);

}  // namespace ocultacoes::ephemeris
