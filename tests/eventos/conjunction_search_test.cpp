// The search against brute force: the shared track against the ephemeris,
// every conjunction a dense scan of the exact ephemeris finds against the
// conjunctions the screening keeps, and the elements made from the track
// against the elements tool's own fit.

#include "eventos/conjunction_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "companion/coordinates.hpp"
#include "companion/iso_time.hpp"
#include "elements/element_file.hpp"
#include "ephemeris/element_fit.hpp"
#include "eventos/occultation_search.hpp"
#include "eventos/track_elements.hpp"
#include "local/local_circumstances.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::eventos {
namespace {

using sky::kDegToRad;
using sky::kRadToDeg;
using sky::Vec3;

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

/// Every closest approach of the exact ephemeris within `reach` of the
/// Earth's centre, from a scan every 20 minutes with the star's place of
/// each day, refined by golden section on the exact ephemeris.
std::vector<ScreenedConjunction> denseScan(const ephemeris::StarRecord& s, double from, double to,
                                           double reach) {
  auto exact = [&](double jd) {
    return axisDistance(eph().moonKm(jd), eph().starPlace(s, std::floor(jd) + 0.5).unaberrated);
  };
  const double step = 20.0 / 1440;
  std::vector<ScreenedConjunction> scanned;
  double a = exact(from - step);
  double b = exact(from);
  for (double jd = from; jd < to; jd += step) {
    double c = exact(jd + step);
    if (b <= a && b < c && b < reach + 0.1 &&
        dot(eph().moonKm(jd), eph().starPlace(s, jd).unaberrated) > 0) {
      double lo = jd - step;
      double hi = jd + step;
      const double g = (std::sqrt(5.0) - 1) / 2;
      while (hi - lo > 1e-7) {
        double x1 = hi - g * (hi - lo);
        double x2 = lo + g * (hi - lo);
        (exact(x1) < exact(x2) ? hi : lo) = exact(x1) < exact(x2) ? x2 : x1;
      }
      double t = (lo + hi) / 2;
      if (exact(t) <= reach && t >= from && t < to) {
        scanned.push_back({0, t, exact(t)});
      }
    }
    a = b;
    b = c;
  }
  return scanned;
}

/// Stars placed at random within 7 degrees of the ecliptic, as faint as a
/// telescope's (V 9 to 10.5), with proper motions and parallaxes.
std::vector<ephemeris::StarRecord> faintStars(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(0, 1);
  const double eps = sky::kObliquityJ2000Deg * kDegToRad;
  std::vector<ephemeris::StarRecord> stars;
  for (int i = 0; i < count; ++i) {
    double lambda = sky::kTwoPi * uniform(random);
    double beta = std::asin((2 * uniform(random) - 1) * std::sin(7 * kDegToRad));
    Vec3 e{std::cos(beta) * std::cos(lambda), std::cos(beta) * std::sin(lambda), std::sin(beta)};
    Vec3 q{e.x, e.y * std::cos(eps) - e.z * std::sin(eps),
           e.y * std::sin(eps) + e.z * std::cos(eps)};
    ephemeris::StarRecord s{};
    s.name = "F" + std::to_string(i);
    s.raDeg = std::fmod(std::atan2(q.y, q.x) * kRadToDeg + 360, 360);
    s.decDeg = std::asin(q.z) * kRadToDeg;
    s.pmRaMasPerYear = 40 * (uniform(random) - 0.5);
    s.pmDecMasPerYear = 40 * (uniform(random) - 0.5);
    s.parallaxMas = 20 * uniform(random);
    s.magnitude = 9 + 1.5 * uniform(random);
    stars.push_back(s);
  }
  return stars;
}

// Every closest approach of the exact ephemeris within reach must be found,
// at the same instant and distance, and nothing else. The stars: the four
// bright ones the Moon covers in these years, one at the edge of its reach
// and one the Moon passes at a few Earth radii (a year), then faint ones
// anywhere the Moon can reach (a month), all searched together as the
// search does.
TEST(ConjunctionSearch, NothingADenseScanFindsIsMissedAndNothingIsAdded) {
  const double reach = 1.5;
  struct Span {
    std::vector<ephemeris::StarRecord> stars;
    double from, to;
  };
  std::vector<ephemeris::StarRecord> bright;
  for (const char* name : {"Antares", "Regulus", "Spica", "Aldebaran", "Alcyone", "Pollux"}) {
    bright.push_back(star(name));
  }
  const double month = companion::julianDay({2027, 3, 1});
  const Span spans[] = {{bright, kFrom, kTo}, {faintStars(150, 7), month, month + 31}};
  std::size_t total = 0;
  for (const Span& span : spans) {
    SampledTrack moon([](double jd) { return eph().moonKm(jd); }, span.from - 1, span.to + 1,
                      kMoonStepDays);
    ConjunctionScreen screen(moon, eph(), span.stars, span.from, span.to, reach);
    std::vector<std::vector<ScreenedConjunction>> found(span.stars.size());
    double previous = -1e300;
    for (std::size_t p = 0; p < screen.pieces(); ++p) {
      for (const ScreenedConjunction& c : screen.search(p)) {
        EXPECT_GE(c.julianDayTt, previous) << "pieces in time order";
        found[c.star].push_back(c);
      }
      previous = screen.laterFrom(p);
    }
    for (std::size_t i = 0; i < span.stars.size(); ++i) {
      SCOPED_TRACE(span.stars[i].name);
      std::vector<ScreenedConjunction>& mine = found[i];
      std::sort(mine.begin(), mine.end(),
                [](const ScreenedConjunction& a, const ScreenedConjunction& b) {
                  return a.julianDayTt < b.julianDayTt;
                });
      std::vector<ScreenedConjunction> scanned =
          denseScan(span.stars[i], span.from, span.to, reach);
      // The screening's star place, interpolated between places half a
      // year apart, is within a few arcseconds (1e-3 Earth radii at the
      // Moon, a few seconds of time); the search's margin is five times that.
      ASSERT_EQ(mine.size(), scanned.size());
      total += mine.size();
      for (std::size_t k = 0; k < mine.size(); ++k) {
        EXPECT_NEAR(mine[k].julianDayTt, scanned[k].julianDayTt, 10.0 / 86400);
        EXPECT_NEAR(mine[k].minimumDistance, scanned[k].minimumDistance, 1e-3);
      }
    }
  }
  EXPECT_GE(total, 60u);
}

// The whole search, on four threads, against the elements tool and the core
// site by site: every occultation the tool's own elements give a site
// (clear of a limit line and of the span's ends) must be delivered, with the
// same contacts, and nothing else; the events come in order of immersion,
// then site, as they are found. Faint stars over a month, sites over the whole Earth.
TEST(ConjunctionSearch, TheParallelSearchMissesNothingTheElementsToolFindsAtASite) {
  const double from = companion::julianDay({2027, 3, 1});
  const double to = from + 31;
  std::vector<ephemeris::StarRecord> stars = faintStars(150, 7);
  std::vector<companion::GeoSite> sites;
  for (double latitude = -60; latitude <= 70; latitude += 10) {
    for (double longitude = -180; longitude < 180; longitude += 24) {
      sites.push_back({"", latitude, longitude + latitude / 7, 300});
    }
  }
  SearchRequest request{stars, sites, from, to, 4};
  std::vector<OccultationEvent> events;
  // Delivered as found, not held to the end: the first comes early on.
  double done = 0;
  double doneAtFirst = -1;
  searchOccultations(
      eph(), request,
      [&](OccultationEvent&& e) {
        if (events.empty()) {
          doneAtFirst = done;
        }
        events.push_back(std::move(e));
      },
      [&](std::size_t count, std::size_t total, const std::string&) {
        done = total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0;
      });
  EXPECT_GE(doneAtFirst, 0);
  EXPECT_LT(doneAtFirst, 0.3);
  for (std::size_t i = 1; i < events.size(); ++i) {
    const OccultationEvent& a = events[i - 1];
    const OccultationEvent& b = events[i];
    EXPECT_TRUE(a.immersion.julianDayUt < b.immersion.julianDayUt ||
                (a.immersion.julianDayUt == b.immersion.julianDayUt && a.site <= b.site));
  }

  std::size_t expected = 0;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    for (const ScreenedConjunction& c : denseScan(stars[i], from - 0.3, to + 0.3, 1.4)) {
      ephemeris::ElementFit tool = ephemeris::fitElements(eph(), stars[i], c.julianDayTt);
      for (const companion::GeoSite& g : sites) {
        LocalCircumstances lc =
            computeLocalCircumstances(tool.elements, companion::toObserverSite(g));
        double immersion = tool.jdDay + lc.immersion.ut / 24;
        bool clear = lc.outcome == LocalOutcome::Occulted && std::fabs(lc.m) < 0.99 &&
                     immersion > from + 0.01 && immersion < to - 0.01;
        bool near = lc.outcome == LocalOutcome::Occulted && std::fabs(lc.m) < 1.01;
        auto mine = std::find_if(events.begin(), events.end(), [&](const OccultationEvent& e) {
          return e.site == &g && e.star == stars[i].name &&
                 std::fabs(e.immersion.julianDayUt - immersion) < 0.01;
        });
        if (clear) {
          ++expected;
          SCOPED_TRACE(stars[i].name + " " + std::to_string(immersion));
          ASSERT_NE(mine, events.end());
          EXPECT_NEAR(mine->immersion.julianDayUt, immersion, 0.05 / 86400);
          EXPECT_NEAR(mine->emersion.julianDayUt, tool.jdDay + lc.emersion.ut / 24, 0.05 / 86400);
        }
        if (mine != events.end()) {
          EXPECT_TRUE(near) << "an event the tool does not give";
          mine->star.clear();  // counted
        }
      }
    }
  }
  EXPECT_GE(expected, 100u);
  for (const OccultationEvent& e : events) {
    bool edge = std::fabs(e.m) > 0.99 || e.immersion.julianDayUt < from + 0.01 ||
                e.immersion.julianDayUt > to - 0.01;
    EXPECT_TRUE(e.star.empty() || edge) << "not found by the tool: " << e.star;
  }
}

// The elements files are written so that their reader gives every number
// back exactly: the search computes the sites from the fit's numbers
// without writing and reading them.
TEST(ConjunctionSearch, TheFittedElementsReadBackFromTheirFileUnchanged) {
  const double from = companion::julianDay({2027, 3, 1});
  std::vector<ephemeris::StarRecord> stars = faintStars(200, 11);
  SampledTrack moon([](double jd) { return eph().moonKm(jd); }, from - 1, from + 32, kMoonStepDays);
  int checked = 0;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    for (const ScreenedConjunction& c :
         findConjunctions(moon, eph(), stars[i], i, from, from + 31, 1.3)) {
      ElementSet e = elementsFromTrack(moon, eph(), stars[i], c).elements;
      std::optional<ElementSet> read = parseElements(formatElementFile(e));
      ASSERT_TRUE(read.has_value());
      const double ElementSet::*fields[] = {&ElementSet::T0,   &ElementSet::deltaT, &ElementSet::L0,
                                            &ElementSet::cone, &ElementSet::x0,     &ElementSet::x1,
                                            &ElementSet::x2,   &ElementSet::y0,     &ElementSet::y1,
                                            &ElementSet::y2,   &ElementSet::d0,     &ElementSet::d1,
                                            &ElementSet::mu0,  &ElementSet::mu1};
      for (auto field : fields) {
        EXPECT_EQ((*read).*field, e.*field);
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 50);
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
    for (const ScreenedConjunction& c : findConjunctions(moon, eph(), s, 0, from, to, 1.3)) {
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
