// The limb of every contact and the Moon's phase, as the search gives them,
// against the rule of the Moon's eastward motion.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "companion/iso_time.hpp"
#include "eventos/catalogue_csv.hpp"
#include "eventos/command_runner.hpp"
#include "eventos/occultation_search.hpp"

namespace ocultacoes::eventos {
namespace {

// The Moon moves east among the stars, so stars go behind its leading
// (eastern) limb and come out at the western one. A waxing Moon has the Sun
// to its west: its eastern limb is the dark one, so immersions are at the
// dark limb and emersions at the bright one; a waning Moon the reverse.
// Checked on a year of real events away from grazes (where a contact can
// fall on either side) and from the full and new Moon (where one limb is a
// sliver).
TEST(ContactLimb, WaxingMoonImmersionsAreAtTheDarkLimb) {
  std::ifstream in(testing::testCatalogue());
  std::vector<ephemeris::StarRecord> stars = readCatalogueCsv(in, "catalogo.csv");
  std::vector<companion::GeoSite> sites = {{"Brasilia", -15.7939, -47.8828, 1172},
                                           {"Berlin", 52.52, 13.405, 34}};
  SearchRequest request{stars, sites, companion::julianDay({2026, 1, 1}),
                        companion::julianDay({2027, 1, 1})};
  ephemeris::Ephemeris eph;
  std::vector<OccultationEvent> events;
  searchOccultations(eph, request, [&](OccultationEvent&& e) { events.push_back(std::move(e)); });
  int checked = 0;
  for (const OccultationEvent& e : events) {
    if (std::fabs(e.m) > 0.8 || e.illuminatedFraction < 0.03 || e.illuminatedFraction > 0.95) {
      continue;
    }
    SCOPED_TRACE(e.star + " " + std::to_string(e.immersion.julianDayUt));
    if (e.phase == Phase::Waxing) {
      EXPECT_EQ(e.immersion.limb, Limb::Dark);
      EXPECT_EQ(e.emersion.limb, Limb::Bright);
    } else {
      EXPECT_EQ(e.immersion.limb, Limb::Bright);
      EXPECT_EQ(e.emersion.limb, Limb::Dark);
    }
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace ocultacoes::eventos
