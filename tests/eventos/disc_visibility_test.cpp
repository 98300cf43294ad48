// The visibility estimate of a planet's disc: its surface against published
// brightnesses, and the built command's daylight verdicts on real planet
// occultations against the ephemeris library's own visual limit.

#include <gtest/gtest.h>
#include <swephexp.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "command_runner.hpp"
#include "sky/visibility.hpp"

namespace ocultacoes::eventos::testing {
namespace {

using sky::ContactSky;
using sky::DiscLook;
using sky::Limb;

TEST(DiscVisibility, SurfaceBrightnessOfADiscMatchesPublishedFigures) {
  // The full Moon as a disc (V -12.74, 1865"): 3.3-3.9 V mag/arcsec^2, as
  // the Moon's own surface rule gives it.
  double moon = sky::discSurfaceBrightness(DiscLook{-12.74, 1865, 1});
  EXPECT_GT(moon, 3.3);
  EXPECT_LT(moon, 3.9);
  EXPECT_NEAR(moon, sky::sunlitSurfaceBrightness(1.0, 932.5), 0.05);
  // Half the disc sunlit is half the area: 0.75 magnitudes brighter a unit
  // area for the same light.
  EXPECT_NEAR(sky::discSurfaceBrightness(DiscLook{0, 20, 0.5}) -
                  sky::discSurfaceBrightness(DiscLook{0, 20, 1}),
              -2.5 * std::log10(2.0), 1e-12);
}

// A contact in a daylight or night sky, the body and the Moon 40 degrees up,
// a dark-limb point far from the sunlit part or the bright limb.
ContactSky contactAt(double sun, bool bright) {
  return ContactSky{
      sun,         40, 40, 0.3, 932, bright ? 90.0 : 270.0, 90, bright ? Limb::Bright : Limb::Dark,
      std::nullopt};
}

TEST(DiscVisibility, ABrightDiscIsSeenWhereAStarOfItsLightWithinTheSeeingIsNot) {
  sky::Telescope scope = sky::telescopeOf(200);
  // Saturn (V 0.5, 18.6") in daylight: its light within a 2" seeing disc is
  // a star of V 3.8, lost in the day sky; its surface (6.6 mag/arcsec^2)
  // stands out of a clear sky.
  sky::ContactVisibility saturn =
      sky::estimateDiscContact(contactAt(30, false), DiscLook{0.5, 18.6, 1}, scope);
  EXPECT_LT(sky::estimateContact(contactAt(30, false), 3.8, scope).margin, 0);
  EXPECT_GT(saturn.code, 0);
  EXPECT_DOUBLE_EQ(saturn.limitingMagnitude, 0.5 + saturn.margin);
  // A disc no wider than twice the seeing is a point: the star's rule.
  for (bool bright : {false, true}) {
    sky::ContactVisibility neptune =
        sky::estimateDiscContact(contactAt(-30, bright), DiscLook{7.8, 2.3, 1}, scope);
    sky::ContactVisibility star = sky::estimateContact(contactAt(-30, bright), 7.8, scope);
    EXPECT_DOUBLE_EQ(neptune.margin, star.margin);
    EXPECT_EQ(neptune.code, star.code);
  }
  // A planet at night is easy at either limb.
  for (bool bright : {false, true}) {
    EXPECT_EQ(sky::estimateDiscContact(contactAt(-30, bright), DiscLook{-2.3, 40, 1}, scope).code,
              9);
  }
}

// The library's visual limit (200 mm, x100, transmission 0.8, one eye of 36
// years; the Moon's light left out) for `body` at a site and instant, and
// the body's magnitude there; NaN when the library gives none.
struct LibraryView {
  double limit, magnitude;
};

LibraryView libraryView(const std::string& body, double latitude, double longitudeEast,
                        double height, double jdUt) {
  swe_set_ephe_path(const_cast<char*>(OCULTACOES_EPHE_DIR));
  double geopos[3] = {longitudeEast, latitude, height};
  double atmosphere[4] = {1013.25, 15, 40, 0};
  double observer[6] = {36, 1, 0, 100, 200, 0.8};
  char name[64];
  std::snprintf(name, sizeof name, "%s", body.c_str());
  double ret[10] = {};
  char error[AS_MAXCH] = "";
  int flags = SE_HELFLAG_OPTICAL_PARAMS | SE_HELFLAG_VISLIM_NOMOON | SEFLG_SWIEPH;
  int status = swe_vis_limit_mag(jdUt, geopos, atmosphere, observer, name, flags, ret, error);
  swe_close();
  if (status < 0) {
    return {std::nan(""), std::nan("")};
  }
  return {ret[0], ret[7]};
}

double julianDayOf(const std::string& iso) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  EXPECT_EQ(
      std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%lfZ", &year, &month, &day, &hour, &minute, &second),
      6);
  return swe_julday(year, month, day, hour + minute / 60.0 + second / 3600, SE_GREG_CAL);
}

TEST(DiscVisibility, DaylightVerdictsAgreeWithTheLibrarysLimit) {
  // Planet occultations in daylight (Venus, Jupiter, Mercury at Lisbon;
  // Mars, Saturn, Venus at Sao Paulo), each contact with the Sun up.
  const struct {
    double latitude, longitude, height;
    const char* local;
    const char* from;
    const char* to;
    const char* bodies;
    const char* library;  // the library's name of the body
  } kCases[] = {
      {38.72, -9.14, 50, "38.72,-9.14,50", "2031-09-01", "2031-10-01", "venus", "venus"},
      {38.72, -9.14, 50, "38.72,-9.14,50", "2034-06-01", "2034-07-01", "jupiter", "jupiter"},
      {38.72, -9.14, 50, "38.72,-9.14,50", "2033-04-01", "2033-05-01", "mercurio", "mercury"},
      {-23.55, -46.63, 760, "-23.55,-46.63,760", "2029-10-01", "2029-11-01", "marte", "mars"},
      {-23.55, -46.63, 760, "-23.55,-46.63,760", "2036-07-01", "2036-08-01", "saturno", "saturn"},
  };
  int compared = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bodies);
    RunResult r = runEventos({"--local", c.local, "--de", c.from, "--ate", c.to, "--corpos",
                              c.bodies, "--so-planetas", "--formato", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json events = nlohmann::json::parse(r.out)["eventos"];
    ASSERT_EQ(events.size(), 1u);
    for (const char* contact : {"imersao", "emersao"}) {
      const nlohmann::json& k = events[0][contact];
      ASSERT_GT(k["alt_sol"].get<double>(), 0) << contact;
      LibraryView library = libraryView(c.library, c.latitude, c.longitude, c.height,
                                        julianDayOf(k["ut"].get<std::string>()));
      ASSERT_TRUE(std::isfinite(library.limit));
      double magnitude = events[0]["corpo"]["magnitude"];
      // The library sees the body as a point of its whole light in the
      // day sky; ours must agree on whether it is seen.
      bool libraryCanSee = library.limit > magnitude;
      EXPECT_EQ(k["visibilidade"].get<int>() > 0, libraryCanSee)
          << contact << ": library limit " << library.limit << ", V " << magnitude << ", ours "
          << k["visibilidade"] << " (margin " << k["folga"] << ")";
      ++compared;
    }
  }
  EXPECT_EQ(compared, 10);
}

}  // namespace
}  // namespace ocultacoes::eventos::testing
