// The reduction of a timing against the sky computed straight from the
// ephemeris: the star's apparent place and the Moon's seen from the site
// (geodetic to Earth-centred, turned by the sidereal time), their angular
// separation less the Moon's apparent semidiameter asin(k R / distance).
// No fundamental plane, no elements and no local circumstances enter it.

#include "reducao/reduction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "companion/cli.hpp"
#include "companion/iso_time.hpp"
#include "ephemeris/element_fit.hpp"
#include "ephemeris/ephemeris.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::reducao {
namespace {

using sky::kArcsecondsPerRadian;
using sky::kDegToRad;
using sky::Vec3;

struct Case {
  const char* star;
  double latitude, longitudeEast, heightMetres;
  const char* disappearance;  // the contacts as ocultacoes-eventos prints them, UT
  const char* reappearance;
};

const Case kCases[] = {
    {"Elnath", -3.1190, -60.0217, 90, "2026-01-02T00:33:40.7Z", "2026-01-02T01:58:49.7Z"},
    {"Antares", -23.5505, -46.6333, 760, "2027-02-28T04:59:59.5Z", "2027-02-28T05:45:59.9Z"},
    {"Regulus", 10.4806, -66.9036, 900, "2026-04-26T01:27:44.2Z", "2026-04-26T02:49:32.6Z"},
};

/// The star's height above the Moon's mean limb from the site, arcseconds.
double directHeight(const ephemeris::Ephemeris& eph, const ephemeris::StarRecord& star,
                    const companion::GeoSite& site, double jdUt, double deltaT) {
  const double jdTt = jdUt + deltaT / 86400;
  // The site on the ellipsoid (equatorial radius 6378.140 km, axis ratio
  // 0.99664719), in the equator and equinox of date.
  const double a = ephemeris::kEarthRadiusKm;
  const double e2 = 1 - 0.99664719 * 0.99664719;
  const double phi = site.latitude * kDegToRad;
  const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double h = site.heightMetres / 1000;
  const double theta = (eph.siderealTimeDeg(jdUt) + site.longitudeEast) * kDegToRad;
  const Vec3 observer{(n + h) * std::cos(phi) * std::cos(theta),
                      (n + h) * std::cos(phi) * std::sin(theta),
                      (n * (1 - e2) + h) * std::sin(phi)};
  // The Moon's light-time place turned by the star's own aberration (the
  // ephemeris layer's convention for the relative place of the two), seen
  // from the site; the star's apparent place.
  const ephemeris::StarPlace place = eph.starPlace(star, jdTt);
  const Vec3 moon = ephemeris::turnAsStar(place, eph.moonKm(jdTt)) - observer;
  const Vec3 moonDirection = unit(moon);
  const Vec3 starDirection = place.apparent;
  const double separation =
      std::atan2(norm(cross(moonDirection, starDirection)), dot(moonDirection, starDirection));
  return (separation - std::asin(ephemeris::kMoonRadius * a / norm(moon))) * kArcsecondsPerRadian;
}

Timing timingAt(const companion::GeoSite& site, double jdUt, Phenomenon phenomenon) {
  Timing t{};
  t.line = 2;
  t.site = site;
  t.jdUt = jdUt;
  t.code = phenomenon == Phenomenon::Disappearance ? 'D' : 'R';
  t.phenomenon = phenomenon;
  return t;
}

TEST(Reduction, ResidualAndRateAgreeWithTheTopocentricPlaces) {
  ephemeris::Ephemeris eph;
  double worst = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.star);
    const ephemeris::StarRecord star = *ephemeris::StarCatalogue::builtIn().find(c.star);
    const companion::GeoSite site{c.star, c.latitude, c.longitudeEast, c.heightMetres};
    Reducer reducer(eph, std::nullopt);
    for (Phenomenon ph : {Phenomenon::Disappearance, Phenomenon::Reappearance}) {
      const double contact = *companion::parseIsoInstant(
          ph == Phenomenon::Disappearance ? c.disappearance : c.reappearance);
      // The elements stand for the exact axis within their fit's largest residual.
      const double bound =
          ephemeris::fitElements(eph, star, contact).residuals.largestArcsec + 0.02;
      for (double offset : {-40.0, -3.0, 0.0, 0.7, 12.0, 45.0}) {
        SCOPED_TRACE(offset);
        const double jd = contact + offset / 86400;
        const Reduction r = reducer.reduce(star, timingAt(site, jd, ph), false);
        ASSERT_EQ(r.outcome, Outcome::Reduced);
        const double direct = directHeight(eph, star, site, jd, r.deltaTSeconds);
        EXPECT_NEAR(r.residualArcsec, direct, bound);
        worst = std::max(worst, std::fabs(r.residualArcsec - direct) / bound);
        const double directRate =
            (directHeight(eph, star, site, jd + 0.5 / 86400, r.deltaTSeconds) -
             directHeight(eph, star, site, jd - 0.5 / 86400, r.deltaTSeconds));
        EXPECT_NEAR(r.rateArcsecPerSecond, directRate, 0.01 * std::fabs(directRate));
        // Sign: before a disappearance the star is still outside the disc.
        if (offset != 0) {
          const double outside = ph == Phenomenon::Disappearance ? -offset : offset;
          EXPECT_GT(r.residualArcsec * outside, 0);
        }
        EXPECT_NEAR(r.predictedJdUt, contact, 0.06 / 86400);
      }
    }
  }
  std::printf("largest difference from the direct height: %.2f of the bound\n", worst);
}

TEST(Reduction, StarNotOccultedGivesItsLeastHeightAboveTheLimb) {
  // North of the Elnath path of 2026-01-02 over South America: the star
  // passes the northern limb.
  ephemeris::Ephemeris eph;
  const ephemeris::StarRecord star = *ephemeris::StarCatalogue::builtIn().find("Elnath");
  Reducer reducer(eph, std::nullopt);
  for (double latitude : {20.0, 30.0}) {
    SCOPED_TRACE(latitude);
    const companion::GeoSite site{"norte", latitude, -60.0, 0};
    // The closest approach, by the direct height every 10 s, then every second.
    const double start = *companion::parseIsoInstant("2026-01-02T00:15:00Z");
    const double deltaT = eph.deltaTSeconds(start);
    double least = std::numeric_limits<double>::infinity();
    double jd = start;
    for (int s = 0; s < 3 * 360; ++s) {
      const double h = directHeight(eph, star, site, start + s * 10 / 86400.0, deltaT);
      if (h < least) least = h, jd = start + s * 10 / 86400.0;
    }
    for (int s = -10; s <= 10; ++s) {
      least = std::min(least, directHeight(eph, star, site, jd + s / 86400.0, deltaT));
    }
    const Reduction r = reducer.reduce(star, timingAt(site, jd, Phenomenon::Disappearance), false);
    EXPECT_NEAR(r.deltaTSeconds, deltaT, 1e-3);
    ASSERT_EQ(r.outcome, Outcome::NotOcculted);
    EXPECT_TRUE(r.passedNorth);
    EXPECT_GT(least, 0);
    EXPECT_NEAR(r.minimumDistanceArcsec, least, 0.05);
    // Reported as not occulted within an hour of the closest approach, refused beyond.
    const auto at = [&](double minutes) {
      return timingAt(site, jd + minutes / 1440, Phenomenon::Reappearance);
    };
    EXPECT_EQ(reducer.reduce(star, at(-50), false).outcome, Outcome::NotOcculted);
    EXPECT_THROW(reducer.reduce(star, at(150), false), companion::Failure);
  }
}

TEST(Reduction, TimingFarFromItsContactIsRefusedWithTheReason) {
  ephemeris::Ephemeris eph;
  const ephemeris::StarRecord star = *ephemeris::StarCatalogue::builtIn().find("Elnath");
  Reducer reducer(eph, std::nullopt);
  const companion::GeoSite site{"Manaus", -3.1190, -60.0217, 90};
  const Reduction immersion =
      reducer.reduce(star,
                     timingAt(site, *companion::parseIsoInstant("2026-01-02T00:33:40Z"),
                              Phenomenon::Disappearance),
                     false);
  const struct {
    double minutesAfter;
    Phenomenon phenomenon;
    const char* reason;
  } kFar[] = {{6, Phenomenon::Disappearance, "a 6.0 min da imersão prevista"},
              {-30, Phenomenon::Disappearance, "a 30.0 min da imersão prevista"},
              {85.15, Phenomenon::Disappearance, "o fenômeno seria R?"},
              {0.5, Phenomenon::Reappearance, "o fenômeno seria D?"}};
  for (const auto& far : kFar) {
    SCOPED_TRACE(far.reason);
    try {
      reducer.reduce(
          star, timingAt(site, immersion.predictedJdUt + far.minutesAfter / 1440, far.phenomenon),
          false);
      ADD_FAILURE() << "not refused";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(far.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ocultacoes::reducao
