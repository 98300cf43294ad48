// The planets and asteroids: their names, their places against the
// library's own, and the cone of a body's shadow against the geometry it
// stands for (the discs' angular sizes and separation as a site sees them).

#include "ephemeris/body_elements.hpp"

#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <string>

#include "ephemeris/solar_system.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::ephemeris {
namespace {

TEST(Bodies, AreFoundByPortugueseOrEnglishNameInAnyCaseWithOrWithoutAccents) {
  const struct {
    const char* typed;
    const char* name;  // nullptr: none
  } kCases[] = {
      {"Saturno", "Saturno"}, {"saturn", "Saturno"},    {"Vênus", "Vênus"},
      {"VENUS", "Vênus"},     {"VÊNUS", "Vênus"},       {"Júpiter", "Júpiter"},
      {"jupiter", "Júpiter"}, {"Mercúrio", "Mercúrio"}, {"mercury", "Mercúrio"},
      {"Netuno", "Netuno"},   {"Neptune", "Netuno"},    {"Ceres", "Ceres"},
      {"pallas", "Palas"},    {"Palas", "Palas"},       {" vesta ", "Vesta"},
      {"Juno", "Juno"},       {"Marte", "Marte"},       {"Mars", "Marte"},
      {"Urano", "Urano"},     {"Lua", nullptr},         {"Sol", nullptr},
      {"", nullptr},          {"Plutão", nullptr},      {"Regulus", nullptr},
  };
  for (const auto& c : kCases) {
    const BodyRecord* body = findBody(c.typed);
    if (c.name == nullptr) {
      EXPECT_EQ(body, nullptr) << c.typed;
    } else {
      ASSERT_NE(body, nullptr) << c.typed;
      EXPECT_STREQ(body->name, c.name) << c.typed;
    }
  }
  EXPECT_EQ(kBodies.size(), 11u);
}

// The apparent place against the library's own right ascension and
// declination of date, and the disc against the library's diameter.
TEST(Bodies, PlaceAndDiscAgreeWithTheLibrarysApparentPosition) {
  Ephemeris eph(OCULTACOES_EPHE_DIR);
  double jdTt = 2461483.9;
  for (const BodyRecord& body : kBodies) {
    SCOPED_TRACE(body.english);
    BodyPlace place = bodyPlace(eph, body, jdTt);
    double x[6];
    char error[AS_MAXCH] = "";
    ASSERT_GE(swe_calc(jdTt, body.number, SEFLG_SWIEPH | SEFLG_EQUATORIAL, x, error), 0) << error;
    EXPECT_NEAR(std::remainder(place.direction.raDeg - x[0], 360.0) * 3600 *
                    std::cos(x[1] * sky::kDegToRad),
                0, 1e-3);
    EXPECT_NEAR((place.direction.decDeg - x[1]) * 3600, 0, 1e-3);
    EXPECT_NEAR(place.distanceRadii * kEarthRadiusKm / kAstronomicalUnitKm, x[2], 1e-4 * x[2]);
    BodyLook look = bodyLook(eph, body, jdTt);
    double attr[20];
    ASSERT_GE(swe_pheno(jdTt, body.number, SEFLG_SWIEPH, attr, error), 0) << error;
    // The library's disc is its own table of diameters: the planets' agree
    // with the IAU equatorial radii within 4 % (its Saturn is the mean
    // radius, 3.5 % under the equatorial one), the asteroids' within a
    // factor of two.
    EXPECT_NEAR(look.diameterArcsec / (attr[3] * 3600), 1, body.asteroid ? 0.5 : 0.04);
    EXPECT_GT(look.illuminatedFraction, 0.0);
    EXPECT_LE(look.illuminatedFraction, 1.0);
  }
}

struct Vec {
  double x, y, z;
};

// The shadow's edge on a plane at height zeta is where the site sees the
// Moon's limb touch the body's centre (Centre), its far limb (Outer) or
// its near limb (Inner): checked at points of the edge by the angles seen
// from there, with neither the small-angle approximation nor the cone.
TEST(ShadowCones, EdgesAreWhereTheSiteSeesTheLimbsTouch) {
  for (double separation : {6000.0, 40000.0, 1.0e6}) {  // Venus near, Jupiter, a far body
    for (double radius : {0.0, 0.05, 0.95, 11.2}) {     // none, an asteroid, Mercury, Jupiter
      BodyAxisPoint p;
      p.moonZ = 60.3;
      p.separation = separation;
      p.bodyRadiusRadii = radius;
      for (ShadowKind kind : {ShadowKind::Centre, ShadowKind::Outer, ShadowKind::Inner}) {
        double s = kind == ShadowKind::Outer ? 1 : kind == ShadowKind::Inner ? -1 : 0;
        if (kind != ShadowKind::Centre && radius == 0) continue;
        // An inner shadow exists only where the Moon looks larger than the body.
        if (kind == ShadowKind::Inner && radius / (separation + 60.3) >= kMoonRadius / 60.3)
          continue;
        ShadowCone cone = shadowCone(p, kind);
        for (double zeta : {-1.0, 0.0, 0.8}) {
          double L = cone.L0 - cone.cone * zeta / 1e6;
          // A site at (L, 0, zeta); the Moon at (0, 0, zM), the body at (0, 0, zM + G).
          double toMoon = std::hypot(L, p.moonZ - zeta);
          double toBody = std::hypot(L, p.moonZ + separation - zeta);
          double apart = std::atan2(L, p.moonZ - zeta) - std::atan2(L, p.moonZ + separation - zeta);
          double touch = std::asin(kMoonRadius / toMoon) + s * std::asin(radius / toBody);
          SCOPED_TRACE("G " + std::to_string(separation) + " r " + std::to_string(radius) +
                       " zeta " + std::to_string(zeta));
          // 1e-9 radian is 0.0002 arcseconds.
          EXPECT_NEAR(apart, touch, 1e-9) << static_cast<int>(kind);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ocultacoes::ephemeris
