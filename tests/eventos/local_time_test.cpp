// Local times in the writers: each site in its own zone, the command's
// --fuso for the others.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "companion/iso_time.hpp"
#include "companion/time_zone.hpp"
#include "eventos/event_writers.hpp"

namespace ocultacoes::eventos::testing {
namespace {

OccultationEvent eventAt(const companion::GeoSite& site, const char* immersionUt) {
  OccultationEvent e{};
  e.star = "Antares";
  e.starLabel = "Antares (alpha Sco)";
  e.site = &site;
  e.immersion.julianDayUt = *companion::parseIsoInstant(immersionUt);
  e.emersion.julianDayUt = e.immersion.julianDayUt + 0.01;
  return e;
}

// A site's own zone wins over --fuso for that site only: one 13:44 UT
// event shows 13:44 (winter) in Lisbon and 10:44 in São Paulo; in July,
// Lisbon's summer time gives 14:44.
TEST(LocalTime, EachSiteInItsOwnZoneElseTheCommands) {
  ReportContext c{};
  c.sites = {
      {.name = "Lisboa",
       .latitude = 38.72,
       .longitudeEast = -9.14,
       .heightMetres = 50,
       .timeZone = "Europe/Lisbon"},
      {.name = "São Paulo", .latitude = -23.55, .longitudeEast = -46.63, .heightMetres = 760}};
  const std::optional<companion::TimeZone> given = companion::TimeZone::parse("-03:00");
  c.zones = companion::SiteZones(c.sites, given);
  std::vector<OccultationEvent> events = {eventAt(c.sites[0], "2027-02-03T13:44:04.4Z"),
                                          eventAt(c.sites[1], "2027-02-03T13:44:04.4Z"),
                                          eventAt(c.sites[0], "2027-07-03T13:44:04.4Z")};
  std::ostringstream out;
  writeJson(out, events, c);
  const nlohmann::json j = nlohmann::json::parse(out.str());
  ASSERT_EQ(j["eventos"].size(), 3u);
  EXPECT_EQ(j["eventos"][0]["imersao"]["hora_local"], "2027-02-03T13:44:04.4+00:00");
  EXPECT_EQ(j["eventos"][1]["imersao"]["hora_local"], "2027-02-03T10:44:04.4-03:00");
  EXPECT_EQ(j["eventos"][2]["imersao"]["hora_local"], "2027-07-03T14:44:04.4+01:00");

  std::ostringstream table;
  writeTable(table, events, c);
  EXPECT_NE(table.str().find("Hora local: o fuso de cada local\n"), std::string::npos)
      << table.str();
  EXPECT_NE(table.str().find("2027-02-03 13:44:04.4 10:44 D"), std::string::npos) << table.str();
}

}  // namespace
}  // namespace ocultacoes::eventos::testing
