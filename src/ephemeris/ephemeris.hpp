#pragma once

// The Swiss Ephemeris layer: the Moon, the Sun, the Earth's rotation and the
// apparent place of a catalogue star, all on the true equator and equinox of
// date, from the compressed DE431-based files of the ephemeris package.
//
// API summary (stable; also used by the occultation search):
//   Ephemeris eph(dir);                 throws EphemerisError when the files are missing
//   eph.moonKm(jdTt)                    Moon, geocentric, light time, not aberrated, km
//   eph.moonEarthRadii(jdTt)            the same in units of kEarthRadiusKm
//   eph.sunKm(jdTt)                     Sun, geocentric apparent, km
//   eph.siderealTimeDeg(jdUt)           Greenwich apparent sidereal time, degrees
//   eph.deltaTSeconds(jdUt)             TT - UT, the project's default (delta_t.hpp), seconds
//   eph.fixDeltaT(seconds)              one TT - UT for every instant instead
//   eph.obliquityDeg(jdTt)              true obliquity of the ecliptic, degrees
//   eph.nutationLongitudeDeg(jdTt)      nutation in longitude, degrees
//   eph.starPlace(star, jdTt)           StarPlace: apparent and unaberrated direction
//   eph.placeFrame(jdTt)                what every star's place at one instant shares
//   starPlace(star, frame)              the place from that shared part alone
//   placeBetween(a, b, jdTt)            StarPlace interpolated between two
//   turnAsStar(place, v)                v turned by the star's aberration rotation
//   eph.cataloguePath()                 sefstars.txt beside the files in use
//
// Where the files are looked for: an explicit directory (--efemerides) wins;
// without one SE_EPHE_PATH from the environment; without that the package's
// directory. (The library itself would let SE_EPHE_PATH override an explicit
// path; this layer hides the variable while it hands over an explicit one.)
// When the files cannot be found the library silently falls back to an
// analytic theory; every call here checks the returned flags and throws
// EphemerisError instead, so nothing is ever computed from that fallback.
//
// The library keeps its state per thread and per process: use one Ephemeris
// at a time, from one thread.

#include <optional>
#include <string>

#include "ephemeris/star_catalogue.hpp"
#include "sky/vector3.hpp"

namespace ocultacoes::ephemeris {

using sky::Matrix3;
using sky::Vec3;

inline constexpr double kEarthRadiusKm = 6378.140;  // the calculator's unit of length
inline constexpr double kAstronomicalUnitKm = 149597870.700;
inline constexpr double kJ2000 = 2451545.0;  // JD of 2000 January 1.5 TT

/// The place of a star at one instant, on the true equator and equinox of
/// date (unit vectors).
struct StarPlace {
  double jdTt = 0;    // the instant, JD (TT)
  Vec3 apparent;      // proper motion, parallax, light deflection, annual aberration
  Vec3 unaberrated;   // the same before annual aberration
  double raDeg = 0;   // apparent right ascension, degrees 0..360
  double decDeg = 0;  // apparent declination, degrees
};

/// The place of a star at `jdTt` between two of its places `a` and `b` (at
/// other instants): both directions on the straight line through them, made
/// unit again, and the right ascension and declination of the apparent one.
/// Over the hours of one occultation the line stays within 0.001 arcsecond
/// of the place of date (the curvature of the aberration's yearly ellipse
/// and of the 14-day nutation term).
StarPlace placeBetween(const StarPlace& a, const StarPlace& b, double jdTt);

/// What the places of all stars at one instant share: the Earth's and the
/// Sun's barycentric state and the rotation to the equator of date. A
/// search over many stars gets it once per instant (`Ephemeris::placeFrame`)
/// and each star's place from it by arithmetic alone (`starPlace`), the same
/// bits as `Ephemeris::starPlace`; no library call, so any thread may do it.
struct PlaceFrame {
  double jdTt = 0;  // the instant, JD (TT)
  Vec3 earth;       // barycentric Earth, ICRS, au
  Vec3 earthVel;    // its velocity, au/day
  Vec3 sun;         // barycentric Sun, ICRS, au
  Matrix3 toDate;   // ICRS to the true equator and equinox of date
};

/// The place of `star` at the frame's instant.
StarPlace starPlace(const StarRecord& star, const PlaceFrame& frame);

/// `v` turned by the rotation that takes the star's unaberrated direction
/// into its apparent one ("aberration as for the star"): applied to the
/// Moon's light-time position, it gives the Moon as the shadow geometry of
/// that star needs it.
Vec3 turnAsStar(const StarPlace& place, Vec3 v);

class Ephemeris {
 public:
  /// `directory` empty: SE_EPHE_PATH, else the package's directory.
  explicit Ephemeris(const std::string& directory = {});
  ~Ephemeris();
  Ephemeris(const Ephemeris&) = delete;
  Ephemeris& operator=(const Ephemeris&) = delete;

  /// The search path handed to the library (directories separated by ':').
  const std::string& path() const { return path_; }
  /// sefstars.txt in the first directory of the path that holds it (the
  /// first directory when none does).
  std::string cataloguePath() const;

  /// Geocentric Moon corrected for light time, without aberration or light
  /// deflection, km.
  Vec3 moonKm(double jdTt) const;
  Vec3 moonEarthRadii(double jdTt) const { return (1 / kEarthRadiusKm) * moonKm(jdTt); }
  /// Geocentric apparent Sun, km.
  Vec3 sunKm(double jdTt) const;
  /// Greenwich apparent sidereal time at that UT, degrees 0..360.
  double siderealTimeDeg(double jdUt) const;
  /// TT - UT at that UT, seconds: the value fixed by fixDeltaT, else
  /// defaultDeltaTSeconds (observed, then held).
  double deltaTSeconds(double jdUt) const;
  /// One TT - UT for every instant (a --delta-t), or none for the default.
  void fixDeltaT(std::optional<double> seconds) { fixedDeltaT_ = seconds; }
  const std::optional<double>& fixedDeltaT() const { return fixedDeltaT_; }
  /// True obliquity of the ecliptic, degrees.
  double obliquityDeg(double jdTt) const;
  /// Nutation in longitude, degrees (true minus mean equinox of date).
  double nutationLongitudeDeg(double jdTt) const;
  StarPlace starPlace(const StarRecord& star, double jdTt) const;
  /// A planet or asteroid (the library's body number), geocentric, on the
  /// true equator and equinox of date, corrected for light time and light
  /// deflection, with annual aberration when `aberration`, km.
  Vec3 bodyKm(int number, double jdTt, bool aberration) const;
  /// The Earth's barycentric velocity on the true equator and equinox of
  /// date, in units of the speed of light (what annual aberration turns by).
  Vec3 earthVelocityOverC(double jdTt) const;
  /// What every star's place at `jdTt` shares (see PlaceFrame).
  PlaceFrame placeFrame(double jdTt) const;

 private:
  /// One call of the library with the file ephemeris; throws on an error or
  /// on the analytic fallback.
  void compute(double jd, int body, int flags, double out[6]) const;
  /// Rotation from the ICRS to the true equator and equinox of date.
  Matrix3 toDate(double jdTt) const;

  std::string path_;
  std::optional<double> fixedDeltaT_;
};

}  // namespace ocultacoes::ephemeris
