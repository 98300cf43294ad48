// The search against the reference circumstances of the bundled events
// (tests/reference/*.ref.tsv, computed directly from an accurate ephemeris
// and a rigorous topocentric geometry, independently of any elements): each
// event found from all its reference sites over its year, every contact with
// the star at least 10 degrees up within 0.5 s and 0.05 degrees of PA, and
// the sites the reference says see nothing seeing nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "companion/iso_time.hpp"
#include "elements/element_file.hpp"
#include "eventos/eventos_run.hpp"
#include "eventos/occultation_search.hpp"
#include "support/files.hpp"
#include "support/reference_table.hpp"

namespace ocultacoes::eventos {
namespace {

using ocultacoes::testing::ReferenceSite;

// Reports an empty table as a failure here, since the caller's loop over no sites would pass
// without checking anything. EXPECT is used because gtest's ASSERT macros can't return from a
// function that yields a value.
std::vector<ReferenceSite> readReference(const std::string& event) {
  std::string path = std::string(OCULTACOES_SOURCE_DIR) + "/tests/reference/" + event + ".ref.tsv";
  std::vector<ReferenceSite> sites = ocultacoes::testing::readReferenceTable(path).sites;
  EXPECT_FALSE(sites.empty()) << event;
  return sites;
}

// Takes the shorter way round the circle: 359.99 and 0.01 differ by 359.98, which the remainder
// folds to -0.02 and so to 0.02.
double angleDifference(double a, double b) {
  return std::fabs(std::remainder(a - b, 360.0));
}

struct EventCase {
  const char* file;
  const char* star;
  int year;
  companion::CalendarDate day;  // of T0
};
const EventCase kEvents[] = {
    {"ELN26JAN", "Elnath", 2026, {2026, 1, 2}},   {"REG26APR", "Regulus", 2026, {2026, 4, 26}},
    {"ANT27FEB", "Antares", 2027, {2027, 2, 28}}, {"ELN26NOV", "Elnath", 2026, {2026, 11, 26}},
    {"ALC27AUG", "Alcyone", 2027, {2027, 8, 25}},
};

TEST(ReferenceEvents, ContactsWithTheStarUpAgreeWithTheReference) {
  ephemeris::Ephemeris eph;
  const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
  double worstTime = 0;
  double worstAngle = 0;
  int compared = 0;
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.file);
    std::vector<ReferenceSite> reference = readReference(c.file);
    // The references hold for the bundled file's TT - UT.
    std::string text =
        testing::readText(std::string(OCULTACOES_SOURCE_DIR) + "/examples/" + c.file + ".DAT");
    std::optional<ElementSet> elements = parseElements(text);
    ASSERT_TRUE(elements.has_value());
    // Must come before the search. The one ephemeris serves all events, so each pass replaces the
    // value left by the previous one.
    eph.fixDeltaT(elements->deltaT);
    std::vector<ephemeris::StarRecord> stars = candidateStars(catalogue.stars(), 4.5);
    // Kept in the order of `reference`, so index i means the same site in both. Events are matched
    // by the address of their site, so this vector must not grow or be copied once the search has
    // run.
    std::vector<companion::GeoSite> sites;
    for (const ReferenceSite& r : reference) {
      // The table counts longitude positive to the west, hence the sign change.
      sites.push_back({r.name, r.latitude, -r.longitudeWest, r.heightMetres});
    }
    SearchRequest request{stars, sites, companion::julianDay({c.year, 1, 1}),
                          companion::julianDay({c.year + 1, 1, 1})};
    std::vector<OccultationEvent> events;
    searchOccultations(eph, request, [&](OccultationEvent&& e) { events.push_back(std::move(e)); });
    double day = companion::julianDay(c.day);
    for (std::size_t i = 0; i < reference.size(); ++i) {
      const ReferenceSite& r = reference[i];
      SCOPED_TRACE(r.name);
      std::vector<const OccultationEvent*> seen;
      for (const OccultationEvent& e : events) {
        // The day test is needed because a star can be occulted more than once in the year
        // searched: Elnath has two cases in 2026, in January and November.
        if (e.site == &sites[i] && e.star == c.star &&
            std::fabs(e.immersion.julianDayUt - day) < 1) {
          seen.push_back(&e);
        }
      }
      // Exactly one match also makes `seen[0]` below valid. A failure here ends the whole test,
      // later events included.
      ASSERT_EQ(seen.size(), r.occulted ? 1u : 0u);
      if (!r.occulted) {
        continue;
      }
      struct Contact {
        const ContactView& found;
        double ut, pa, alt;
      } contacts[] = {{seen[0]->immersion, r.immUt, r.immPa, r.immAlt},
                      {seen[0]->emersion, r.emUt, r.emPa, r.emAlt}};
      for (const Contact& k : contacts) {
        if (k.alt < 10) {
          continue;
        }
        // The table's times are hours counted from `day`: a contact found at day + 0.25 is 6 h,
        // and against 5.9999 h it is off by 0.36 s.
        double seconds = std::fabs((k.found.julianDayUt - day) * 24 - k.ut) * 3600;
        double degrees = angleDifference(k.found.positionAngle, k.pa);
        EXPECT_LT(seconds, 0.5);
        EXPECT_LT(degrees, 0.05);
        worstTime = std::max(worstTime, seconds);
        worstAngle = std::max(worstAngle, degrees);
        ++compared;
      }
    }
  }
  // Guards against a pass in which the altitude filter skipped nearly everything.
  EXPECT_GE(compared, 80);
  std::cout << compared << " contacts; worst " << worstTime << " s, " << worstAngle << " deg\n";
}

}  // namespace
}  // namespace ocultacoes::eventos
