/*
 * Holds the table of planets and asteroids, looks a body up by typed name or library number, and
 * turns its vectors from the ephemeris into directions, distances and appearance. A caller takes a
 * record from the table and passes it with an Ephemeris to the place and look functions; two
 * places so obtained can then be interpolated without another call of the library.
 */
#include "ephemeris/solar_system.hpp"

#include <swephexp.h>

#include <array>
#include <cmath>
#include <string>

#include "ephemeris/ephemeris_error.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::ephemeris {
namespace {

using sky::kArcsecondsPerRadian;

constexpr std::array<BodyRecord, 11> kBodyTable{{
    {SE_MERCURY, "Mercúrio", "Mercurio", "Mercury", 2440.53, false},
    {SE_VENUS, "Vênus", "Venus", "Venus", 6051.8, false},
    {SE_MARS, "Marte", "Marte", "Mars", 3396.19, false},
    {SE_JUPITER, "Júpiter", "Jupiter", "Jupiter", 71492, false},
    {SE_SATURN, "Saturno", "Saturno", "Saturn", 60268, false},
    {SE_URANUS, "Urano", "Urano", "Uranus", 25559, false},
    {SE_NEPTUNE, "Netuno", "Netuno", "Neptune", 24764, false},
    {SE_CERES, "Ceres", "Ceres", "Ceres", 470, true},
    {SE_PALLAS, "Palas", "Palas", "Pallas", 256, true},
    {SE_JUNO, "Juno", "Juno", "Juno", 127, true},
    {SE_VESTA, "Vesta", "Vesta", "Vesta", 263, true},
}};

// A name as it is compared: ASCII letters in lower case, the accented
// Latin letters of UTF-8 (U+00C0..U+00FF) as their base letter, blanks
// dropped.
std::string folded(std::string_view text) {
  // U+00C0..U+00FF by their second UTF-8 byte minus 0x80 (0xC3 0x80..0xBF).
  static constexpr char kBase[] =
      "aaaaaaaceeeeiiiidnooooo*ouuuuyts"
      "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3 && i + 1 < text.size()) {
      // "ê" is 0xC3 0xAA: index 0x2A, or 42, picks 'e', so "Vênus" folds to "venus". The index
      // runs from 0 to 63, the letters of kBase.
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        out += kBase[next - 0x80];
        ++i;
        continue;
      }
    }
    if (c == ' ' || c == '\t') {
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  return out;
}

}  // namespace

const std::span<const BodyRecord> kBodies{kBodyTable};

const BodyRecord* findBody(std::string_view typed) {
  std::string key = folded(typed);
  // Text of blanks alone folds to nothing and names no body.
  if (key.empty()) {
    return nullptr;
  }
  for (const BodyRecord& body : kBodies) {
    if (key == folded(body.name) || key == folded(body.english) || key == folded(body.fileName)) {
      return &body;
    }
  }
  return nullptr;
}

const BodyRecord* bodyByNumber(int number) {
  for (const BodyRecord& body : kBodies) {
    if (body.number == number) {
      return &body;
    }
  }
  return nullptr;
}

BodyPlace bodyPlaceBetween(const BodyPlace& a, const BodyPlace& b, double jdTt) {
  // Fraction of the way from a to b: 0 and 1 give back the ends, other values outside that span
  // extrapolate. The two instants must differ, since their difference is the divisor.
  double f = (jdTt - a.direction.jdTt) / (b.direction.jdTt - a.direction.jdTt);
  BodyPlace place;
  place.direction = placeBetween(a.direction, b.direction, jdTt);
  place.distanceRadii = a.distanceRadii + f * (b.distanceRadii - a.distanceRadii);
  return place;
}

BodyPlace bodyPlace(const Ephemeris& eph, const BodyRecord& body, double jdTt) {
  Vec3 apparent = eph.bodyKm(body.number, jdTt, true);
  Vec3 unaberrated = eph.bodyKm(body.number, jdTt, false);
  BodyPlace place;
  place.direction.jdTt = jdTt;
  place.direction.apparent = unit(apparent);
  place.direction.unaberrated = unit(unaberrated);
  double alpha = std::atan2(apparent.y, apparent.x) * sky::kRadToDeg;
  // atan2 gives -180 to 180 degrees; -30 becomes 330.
  place.direction.raDeg = alpha < 0 ? alpha + 360 : alpha;
  // The z of a unit vector is the sine of its declination, so the normalised direction is needed
  // here, not the vector in km.
  place.direction.decDeg = std::asin(place.direction.apparent.z) * sky::kRadToDeg;
  place.distanceRadii = norm(unaberrated) / kEarthRadiusKm;
  return place;
}

BodyLook bodyLook(const Ephemeris& eph, const BodyRecord& body, double jdTt) {
  double distanceKm = norm(eph.bodyKm(body.number, jdTt, true));
  double attr[20] = {};
  char error[AS_MAXCH] = "";
  // Failure is a negative return with the reason in error. The results come by position in attr: 0
  // the phase angle, 1 the lit fraction, 4 the magnitude.
  if (swe_pheno(jdTt, body.number, SEFLG_SWIEPH, attr, error) < 0) {
    throw EphemerisError(std::string("erro da biblioteca de efemérides: ") + error);
  }
  BodyLook look;
  look.phaseAngleDeg = attr[0];
  look.illuminatedFraction = attr[1];
  look.magnitude = attr[4];
  look.distanceAu = distanceKm / kAstronomicalUnitKm;
  // The line of sight touches the disc's edge as a tangent, hence asin: 71492 km seen from 6.3e8
  // km gives about 46.8 arcseconds.
  look.diameterArcsec = 2 * std::asin(body.radiusKm / distanceKm) * kArcsecondsPerRadian;
  return look;
}

}  // namespace ocultacoes::ephemeris
