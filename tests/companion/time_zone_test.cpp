// Local times in named zones (the system's zoneinfo) and fixed offsets.

#include "companion/time_zone.hpp"

#include <gtest/gtest.h>

#include <string>

#include "companion/cli.hpp"
#include "companion/iso_time.hpp"

namespace ocultacoes::companion {
namespace {

// Checks how a zone text becomes a TimeZone, how an instant is written in it, and which zone
// applies to a site. Instants are typed as ISO text and turned into the number localTime takes by
// jd, which dereferences the parse result at once, so its text must be valid. parse gives an empty
// optional and an error text for a zone it refuses, while siteTimeZone throws Failure for a site's
// own bad zone. The named zones need the system's zone data to be installed.
double jd(const char* iso) {
  return *parseIsoInstant(iso);
}

// The changes of summer time are those of the tz database's rules: in the
// European Union at 01:00 UT on the last Sundays of March and October
// (2027-03-28 and 2027-10-31); in Brazil, the last summer time ran from
// 2018-11-04 03:00 UT (00:00 -03:00) to 2019-02-17 02:00 UT (00:00 -02:00),
// none since.
TEST(TimeZone, LocalTimesOnBothSidesOfAChangeOfSummerTime) {
  // Pairs of instants lie just before and at a change. In October the Lisbon clock falls from
  // 01:59:59.9 to 01:00:00.0, so only the offset tells the repeated hour apart. Seconds are
  // rounded to tenths with a full carry: 23:59:59.96 becomes midnight of the next day, which at
  // +05:30 is 05:30:00.0 on 2 March.
  const struct {
    const char* zone;
    const char* ut;
    const char* local;
  } kCases[] = {
      {"Europe/Lisbon", "2027-03-28T00:59:59.9Z", "2027-03-28T00:59:59.9+00:00"},
      {"Europe/Lisbon", "2027-03-28T01:00:00.0Z", "2027-03-28T02:00:00.0+01:00"},
      {"Europe/Lisbon", "2027-10-31T00:59:59.9Z", "2027-10-31T01:59:59.9+01:00"},
      {"Europe/Lisbon", "2027-10-31T01:00:00.0Z", "2027-10-31T01:00:00.0+00:00"},
      {"America/Sao_Paulo", "2018-11-04T02:59:59.0Z", "2018-11-03T23:59:59.0-03:00"},
      {"America/Sao_Paulo", "2018-11-04T03:00:00.0Z", "2018-11-04T01:00:00.0-02:00"},
      {"America/Sao_Paulo", "2019-02-17T01:59:59.0Z", "2019-02-16T23:59:59.0-02:00"},
      {"America/Sao_Paulo", "2019-02-17T02:00:00.0Z", "2019-02-16T23:00:00.0-03:00"},
      {"America/Sao_Paulo", "2027-01-15T12:00:00.0Z", "2027-01-15T09:00:00.0-03:00"},
      {"-03:00", "2027-07-01T01:14:05.26Z", "2027-06-30T22:14:05.3-03:00"},
      {"+05:30", "2027-03-01T23:59:59.96Z", "2027-03-02T05:30:00.0+05:30"},
      {"Z", "2027-03-01T12:00:00Z", "2027-03-01T12:00:00.0+00:00"},
      {"z", "2027-03-01T12:00:00Z", "2027-03-01T12:00:00.0+00:00"},
      {"UTC", "2027-03-01T12:00:00Z", "2027-03-01T12:00:00.0+00:00"},
      {"utc", "2027-03-01T12:00:00Z", "2027-03-01T12:00:00.0+00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.ut);
    std::optional<TimeZone> zone = TimeZone::parse(c.zone);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->localTime(jd(c.ut)), c.local);
  }
  EXPECT_EQ(TimeZone::parse("Europe/Lisbon")->label(), "Europe/Lisbon");
  // A fixed offset gets a normalized label, so -0300 and -03:00 look the same, while a named zone
  // keeps its name.
  EXPECT_EQ(TimeZone::parse("-0300")->label(), "TU-03:00");
}

TEST(TimeZone, NamesAndOffsetsThatAreNoZoneAreRefused) {
  // Zone names must match in case and have no blanks at the ends, although utc is accepted in
  // either case. Names containing .. are refused even where the path would lead to an existing
  // zone.
  for (const char* bad : {"", "Marte/Olimpo", "europe/lisbon", "Europe/Lisbon ", "+25:00", "-03:60",
                          "../../etc/passwd", "America/../Europe/Lisbon", "3", "GMT+3x"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(TimeZone::parse(bad, &error));
    EXPECT_NE(error.find("fuso inválido"), std::string::npos) << error;
  }
}

TEST(TimeZone, ASitesOwnZoneWinsOverTheCommandsAndABadOneNamesTheSite) {
  const std::optional<TimeZone> given = TimeZone::parse("-03:00");
  GeoSite lisbon{.name = "Lisboa",
                 .latitude = 38.72,
                 .longitudeEast = -9.14,
                 .heightMetres = 50,
                 .timeZone = "Europe/Lisbon"};
  // timeZone is left out here, which marks a site without a zone of its own.
  GeoSite plain{
      .name = "São Paulo", .latitude = -23.55, .longitudeEast = -46.63, .heightMetres = 760};
  EXPECT_EQ(siteTimeZone(lisbon, given)->label(), "Europe/Lisbon");
  EXPECT_EQ(siteTimeZone(plain, given)->label(), "TU-03:00");
  // With neither a site zone nor a command zone the result is empty, and not UTC by default.
  EXPECT_FALSE(siteTimeZone(plain, std::nullopt));
  // The command's zone is still valid here, yet it must not replace the bad one, since the times
  // would then be silently local to another place.
  lisbon.timeZone = "Europa/Lisboa";
  try {
    siteTimeZone(lisbon, given);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_NE(std::string(f.what()).find("\"Lisboa\""), std::string::npos) << f.what();
    EXPECT_NE(std::string(f.what()).find("Europa/Lisboa"), std::string::npos) << f.what();
  }
}

}  // namespace
}  // namespace ocultacoes::companion
