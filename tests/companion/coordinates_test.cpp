// Angles and sites as users type them.

#include "companion/coordinates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace ocultacoes::companion {
namespace {

// Feeds typed text to the parsers of angles, right ascensions and sites, mostly from tables that
// pair a text with its expected value or with a refusal. An accepted text must give the value in
// degrees (and metres for a height), a refused one must give no value and a reason. Signs follow
// the users' convention, north and east positive. The last test covers the step after parsing,
// where `toObserverSite` turns the longitude to the core's west-positive one.
struct AngleCase {
  const char* text;
  AngleKind kind;
  double degrees;  // NAN: refused
};

// The kind decides both the range, 90 or 180 degrees to either side, and which hemisphere letters
// are accepted.
constexpr AngleKind kLat = AngleKind::Latitude;
constexpr AngleKind kLon = AngleKind::Longitude;

// O and W make a longitude negative, L and E keep it positive, and a small letter counts as a
// capital. "-0:30" expects -0.5: the sign has to be kept apart from the degrees, because a minus
// on a whole number 0 is lost when the minutes are added. The limits themselves are accepted and
// the least excess is not: "90 0 0 N" passes, while "90 0 1 S", a single second more, is refused.
const AngleCase kAngleCases[] = {
    // Decimal degrees, with and without signs.
    {"-23.55", kLat, -23.55},
    {"+11.5", kLat, 11.5},
    {"  46.63  ", kLon, 46.63},
    {".5", kLat, 0.5},
    {"90", kLat, 90},
    {"-90", kLat, -90},
    {"180", kLon, 180},
    {"-180", kLon, -180},
    // Degrees, minutes, seconds in every form users type.
    {"23 33 0 S", kLat, -(23 + 33 / 60.0)},
    {"23°33'0\"S", kLat, -(23 + 33 / 60.0)},
    {"23° 33′ 30″ S", kLat, -(23 + 33 / 60.0 + 30 / 3600.0)},
    {"23º33'30''S", kLat, -(23 + 33 / 60.0 + 30 / 3600.0)},
    {"46°38'W", kLon, -(46 + 38 / 60.0)},
    {"46°38'O", kLon, -(46 + 38 / 60.0)},
    {"46:38:00 W", kLon, -(46 + 38 / 60.0)},
    {"W 46 38", kLon, -(46 + 38 / 60.0)},
    {"9 8 21 L", kLon, 9 + 8 / 60.0 + 21 / 3600.0},
    {"9 8 21 e", kLon, 9 + 8 / 60.0 + 21 / 3600.0},
    {"+11:58:01.95", kLat, 11 + 58 / 60.0 + 1.95 / 3600.0},
    {"-0:30", kLat, -0.5},
    {"38 43.5 N", kLat, 38 + 43.5 / 60.0},
    {"90 0 0 N", kLat, 90},
    // Refused: empty, not numbers, junk, misplaced parts, out of range.
    {"", kLat, NAN},
    {"   ", kLat, NAN},
    {"nan", kLat, NAN},
    {"NaN", kLon, NAN},
    {"-inf", kLat, NAN},
    {"infinity", kLon, NAN},
    {"1e2", kLon, NAN},
    {"0x10", kLon, NAN},
    {"abc", kLat, NAN},
    {"12abc", kLat, NAN},
    {"23 33 0 S", kLon, NAN},  // a latitude's hemisphere in a longitude
    {"46 38 W", kLat, NAN},    // and the other way round
    {"-23 33 S", kLat, NAN},   // sign and hemisphere together
    {"23.5 30", kLat, NAN},    // a fraction before the last number
    {"23 60", kLat, NAN},      // minutes of 60
    {"23 59 60", kLat, NAN},   // seconds of 60
    {"1 2 3 4", kLat, NAN},    // four numbers
    {"23'33°", kLat, NAN},     // signs out of order
    {"46:38:", kLon, NAN},
    {"1..2", kLat, NAN},
    {"--5", kLat, NAN},
    {".", kLat, NAN},
    {"91", kLat, NAN},
    {"-90.0000001", kLat, NAN},
    {"90 0 1 S", kLat, NAN},
    {"180.5", kLon, NAN},
    {"181 W", kLon, NAN},
    {"99999999999999999999999999999999999999999999", kLon, NAN},
};

TEST(ParseAngle, ReadsOrRefusesEachForm) {
  for (const AngleCase& c : kAngleCases) {
    SCOPED_TRACE(c.text);
    const AngleParse parsed = parseAngle(c.text, c.kind);
    // NAN marks a refusal and equals nothing, not even itself, so it can be recognised only with
    // `isnan`.
    if (std::isnan(c.degrees)) {
      // The value after `<<` is read only if the expectation fails, which is exactly when there is
      // one to read.
      EXPECT_FALSE(parsed.degrees.has_value()) << *parsed.degrees;
      EXPECT_FALSE(parsed.error.empty());
    } else {
      // `ASSERT` rather than `EXPECT`, since the next line reads the value; a failure here ends
      // the test with the remaining rows not run.
      ASSERT_TRUE(parsed.degrees.has_value()) << parsed.error;
      // The tolerance allows for the parser adding degrees, minutes and seconds in another order
      // than the table does.
      EXPECT_NEAR(*parsed.degrees, c.degrees, 1e-12);
      EXPECT_TRUE(parsed.error.empty());
    }
  }
}

TEST(ParseAngle, ReasonsArePortuguese) {
  EXPECT_EQ(parseAngle("91", kLat).error, "latitude fora do intervalo de -90 a 90 graus");
  EXPECT_EQ(parseAngle("", kLon).error, "longitude vazia");
  // Sixty minutes are refused, not carried over into 24 degrees.
  EXPECT_EQ(parseAngle("23 60", kLat).error, "minutos devem ser menores que 60");
}

// Rows with `ok` false hold zeros that are not compared.
struct SiteCase {
  const char* text;
  bool ok;
  double latitude, longitude, height;
};

// One rule for --ra and the catalogue's ar: hours when written as hours,
// degrees when a plain number.
TEST(ParseRightAscension, HoursAsHoursAndAPlainNumberAsDegrees) {
  // This is 10.13953 hours, which times 15 gives 152.09296 degrees.
  const double regulusHours = 10 + 8 / 60.0 + 22.311 / 3600;
  // The range is half open: "360", "24h" and "24:00:00" are refused instead of wrapping to 0,
  // while a plain "24" is 24 degrees. Likewise "10.1395h" gives 152.0925 degrees but "10.1395"
  // stays 10.1395. Colons and letters cannot be mixed, and a sign is refused, even a plus.
  const struct {
    const char* text;
    std::optional<double> degrees;
  } kCases[] = {
      {"10:08:22.311", 15 * regulusHours},
      {"10 08 22.311", 15 * regulusHours},
      {" 10h08m22.311s ", 15 * regulusHours},
      {"10H 08M 22.311S", 15 * regulusHours},
      {"10h08m22.311", 15 * regulusHours},
      {"10:08", 15 * (10 + 8 / 60.0)},
      {"10h08m", 15 * (10 + 8 / 60.0)},
      {"10.1395h", 15 * 10.1395},
      {"10.1395", 10.1395},  // degrees
      {"152.0925", 152.0925},
      {"0", 0.0},
      {"24", 24.0},
      {"359.9999", 359.9999},
      {"23:59:59.99", 15 * (23 + 59 / 60.0 + 59.99 / 3600)},
      {"360", std::nullopt},
      {"24h", std::nullopt},
      {"24:00:00", std::nullopt},
      {"10:60", std::nullopt},
      {"10h60m", std::nullopt},
      {"10.5:08", std::nullopt},
      {"10m08h", std::nullopt},
      {"10:08m", std::nullopt},
      {"10h08:22", std::nullopt},
      {"-1", std::nullopt},
      {"+10:08", std::nullopt},
      {"", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"nan", std::nullopt},
      {"1e1", std::nullopt},
      {"10:", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const AngleParse got = parseRightAscension(c.text);
    // Both sides must agree on having a value before either is read below.
    ASSERT_EQ(got.degrees.has_value(), c.degrees.has_value());
    if (got.degrees) {
      EXPECT_NEAR(*got.degrees, *c.degrees, 1e-10);
    } else {
      EXPECT_FALSE(got.error.empty());
    }
  }
}

TEST(ParseSiteText, ReadsTheLocalOptionForms) {
  // A missing height counts as 0, and a negative one is accepted within limits. The comma
  // separates the fields, so decimals need a point; inside a field the angle may take the forms
  // that `parseAngle` reads, as in "9 8 21 W", which becomes negative.
  const SiteCase cases[] = {
      {"-23.55,-46.63,760", true, -23.55, -46.63, 760},
      {"-23.55,-46.63", true, -23.55, -46.63, 0},
      {"38 43 20 N, 9 8 21 W, 50", true, 38 + 43 / 60.0 + 20 / 3600.0,
       -(9 + 8 / 60.0 + 21 / 3600.0), 50},
      {" 10 , 20 , 760 m ", true, 10, 20, 760},
      {"0,0,-30", true, 0, 0, -30},
      {"-23.55", false, 0, 0, 0},
      {"-23.55,-46.63,760,1", false, 0, 0, 0},
      {"91,0", false, 0, 0, 0},
      {"0,181", false, 0, 0, 0},
      {"0,0,nan", false, 0, 0, 0},
      {"0,0,inf", false, 0, 0, 0},
      {"0,0,99999", false, 0, 0, 0},
      {"0,0,12x", false, 0, 0, 0},
      {",", false, 0, 0, 0},
  };
  for (const SiteCase& c : cases) {
    SCOPED_TRACE(c.text);
    const SiteParse parsed = parseSiteText(c.text);
    ASSERT_EQ(parsed.site.has_value(), c.ok) << parsed.error;
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty());
      // A refused text has no site, so the comparisons below would read an empty optional.
      continue;
    }
    EXPECT_NEAR(parsed.site->latitude, c.latitude, 1e-12);
    EXPECT_NEAR(parsed.site->longitudeEast, c.longitude, 1e-12);
    EXPECT_EQ(parsed.site->heightMetres, c.height);
  }
  // A typed "-0" must come out as plain zero in all three numbers. An equality would accept minus
  // zero, hence `signbit`.
  const SiteParse zeros = parseSiteText("-0,-0,-0");
  ASSERT_TRUE(zeros.site);
  EXPECT_FALSE(std::signbit(zeros.site->latitude) || std::signbit(zeros.site->longitudeEast) ||
               std::signbit(zeros.site->heightMetres));
}

TEST(ToObserverSite, TurnsLongitudeWestPositive) {
  const ObserverSite site = toObserverSite(GeoSite{"Lisboa", 38.72, -9.14, 50});
  // The reference is built directly with the core's function, which takes the longitude already
  // west positive: 9.14 for Lisbon's -9.14.
  const ObserverSite core = siteFromGeodetic(38.72, 9.14, 50);
  EXPECT_EQ(site.latitude, 38.72);
  EXPECT_EQ(site.longitude, 9.14);
  EXPECT_EQ(site.height, 50);
  // Exact equality holds only if the conversion passes latitude and height on unchanged, with no
  // rounding on the way.
  EXPECT_EQ(site.rhoSinPhi, core.rhoSinPhi);
  EXPECT_EQ(site.rhoCosPhi, core.rhoCosPhi);
  // Negating a longitude of 0 gives minus zero, so a bare change of sign would fail here.
  EXPECT_FALSE(std::signbit(toObserverSite(GeoSite{"", 0, 0, 0}).longitude));
}

}  // namespace
}  // namespace ocultacoes::companion
