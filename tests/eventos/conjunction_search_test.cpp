// The search against brute force: the shared track against the ephemeris,
// every conjunction a dense scan of the exact ephemeris finds against the
// conjunctions the screening keeps, and the elements made from the track
// against the elements tool's own fit.

#include "eventos/conjunction_search.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "companion/coordinates.hpp"
#include "companion/iso_time.hpp"
#include "ephemeris/element_fit.hpp"
#include "eventos/occultation_search.hpp"
#include "eventos/track_elements.hpp"
#include "local/local_circumstances.hpp"

namespace ocultacoes::eventos {
namespace {

const ephemeris::Ephemeris& eph() {
  static ephemeris::Ephemeris e;
  return e;
}

const ephemeris::StarCatalogue& catalogue() {
  static ephemeris::StarCatalogue c = ephemeris::StarCatalogue::readFile(eph().cataloguePath());
  return c;
}

const ephemeris::StarRecord& star(const char* name) {
  const ephemeris::StarRecord* s = catalogue().find(name);
  EXPECT_NE(s, nullptr) << name;
  return *s;
}

const double kFrom = companion::julianDay({2027, 1, 1});
const double kTo = companion::julianDay({2028, 1, 1});

TEST(ConjunctionSearch, TheSharedMoonTrackFollowsTheEphemeris) {
  SampledTrack moon([](double jd) { return eph().moonKm(jd); }, kFrom, kFrom + 30, kMoonStepDays);
  double worst = 0;
  for (double jd = kFrom; jd < kFrom + 30; jd += 0.0123) {
    worst = std::max(worst, norm(moon.at(jd) - eph().moonKm(jd)));
  }
  EXPECT_LT(worst, 0.005) << "km";  // 5 m, 0.003 arcseconds
}

// Every closest approach of the exact ephemeris within reach, from a scan
// every 20 minutes with the star's place of each day, must be found, at
// the same instant and distance, and nothing else. The stars: the four
// bright ones the Moon covers in these years, one at the edge of its reach
// and one the Moon passes at a few Earth radii.
TEST(ConjunctionSearch, NothingADenseScanFindsIsMissedAndNothingIsAdded) {
  const double reach = 1.5;
  std::size_t total = 0;
  for (const char* name : {"Antares", "Regulus", "Spica", "Aldebaran", "Alcyone", "Pollux"}) {
    SCOPED_TRACE(name);
    const ephemeris::StarRecord& s = star(name);
    SampledTrack moon([](double jd) { return eph().moonKm(jd); }, kFrom, kTo, kMoonStepDays);
    std::vector<Conjunction> found = findConjunctions(moon, eph(), s, 0, kFrom, kTo, reach);

    auto exact = [&](double jd) {
      return axisDistance(eph().moonKm(jd), eph().starPlace(s, std::floor(jd) + 0.5).unaberrated);
    };
    const double step = 20.0 / 1440;
    std::vector<Conjunction> scanned;
    double a = exact(kFrom - step);
    double b = exact(kFrom);
    for (double jd = kFrom; jd < kTo; jd += step) {
      double c = exact(jd + step);
      if (b <= a && b < c && b < reach + 0.1 && dot(eph().moonKm(jd), eph().starPlace(s, jd).unaberrated) > 0) {
        // Refine by golden section on the exact ephemeris.
        double lo = jd - step;
        double hi = jd + step;
        const double g = (std::sqrt(5.0) - 1) / 2;
        while (hi - lo > 1e-7) {
          double x1 = hi - g * (hi - lo);
          double x2 = lo + g * (hi - lo);
          (exact(x1) < exact(x2) ? hi : lo) = exact(x1) < exact(x2) ? x2 : x1;
        }
        double t = (lo + hi) / 2;
        if (exact(t) <= reach) {
          scanned.push_back({0, t, exact(t)});
        }
      }
      a = b;
      b = c;
    }
    // The screening's star place, interpolated between places half a year
    // apart, is within a few arcseconds (1e-3 Earth radii at the Moon, a few
    // seconds of time); the search's margin is five times that.
    ASSERT_EQ(found.size(), scanned.size());
    total += found.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].julianDayTt, scanned[i].julianDayTt, 10.0 / 86400);
      EXPECT_NEAR(found[i].minimumDistance, scanned[i].minimumDistance, 1e-3);
    }
  }
  EXPECT_GE(total, 20u);
}

// The elements made from the track for the conjunctions of 2026 against the
// elements tool's fit of the same events: the residuals against the exact
// axis, and the contacts at sites across the path. Both come from the one
// fit; what differs is only the interpolated Moon, star place and sidereal
// time, a few hundredths of a second at the most.
TEST(ConjunctionSearch, ElementsFromTheTrackAgreeWithTheElementsTool) {
  const double from = companion::julianDay({2026, 1, 1});
  const double to = companion::julianDay({2027, 1, 1});
  SampledTrack moon([](double jd) { return eph().moonKm(jd); }, from - 1, to + 1, kMoonStepDays);
  for (const char* name : {"Regulus", "Antares"}) {
    const ephemeris::StarRecord& s = star(name);
    for (const Conjunction& c : findConjunctions(moon, eph(), s, 0, from, to, 1.3)) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(c.julianDayTt));
      TrackElements mine = elementsFromTrack(moon, eph(), s, c);
      ephemeris::ElementFit tool = ephemeris::fitElements(eph(), s, c.julianDayTt);
      EXPECT_EQ(mine.elements.T0, tool.elements.T0);
      EXPECT_EQ(mine.dateJd, tool.jdDay);
      ephemeris::ElementFit span = tool;
      span.fitStart = mine.fitStartHours;
      span.fitEnd = mine.fitEndHours;
      ephemeris::Residuals r = ephemeris::measureResiduals(eph(), s, mine.elements, span);
      EXPECT_LT(r.largestArcsec, 0.3);
      double worst = 0;
      for (double latitude = -60; latitude <= 60; latitude += 4) {
        for (double longitude = -180; longitude < 180; longitude += 6) {
          ObserverSite site = companion::toObserverSite({"", latitude, longitude, 0});
          LocalCircumstances a = computeLocalCircumstances(mine.elements, site);
          LocalCircumstances b = computeLocalCircumstances(tool.elements, site);
          if (a.outcome == LocalOutcome::Occulted && b.outcome == LocalOutcome::Occulted &&
              a.immersion.trueAlt > 10 && a.emersion.trueAlt > 10 && std::fabs(a.m) < 0.9) {
            worst = std::max({worst, std::fabs(a.immersion.ut - b.immersion.ut) * 3600,
                              std::fabs(a.emersion.ut - b.emersion.ut) * 3600});
          }
        }
      }
      EXPECT_LT(worst, 0.05) << "s";
    }
  }
}

}  // namespace
}  // namespace ocultacoes::eventos
