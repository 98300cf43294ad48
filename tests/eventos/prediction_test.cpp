// The prediction fields of the built command against computations made here
// on their own: the Moon and the Sun asked of the ephemeris library
// (topocentric, apparent), the bright limb angle, altitude and azimuth by
// the textbook formulas, the libration by the IAU rotation model of the
// Moon (not the Cassini-law formulas of the command), A and B by moving the
// site and solving it again with the core, and the limit by walking to it.

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "companion/iso_time.hpp"
#include "elements/element_file.hpp"
#include "ephemeris/ephemeris.hpp"
#include "eventos/command_runner.hpp"
#include "geometry/observer_site.hpp"
#include "local/local_circumstances.hpp"

namespace ocultacoes::eventos::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kPiFull = 3.141592653589793238462643383279502884;
constexpr double kRad = kPiFull / 180;

double sinD(double d) {
  return std::sin(d * kRad);
}
double cosD(double d) {
  return std::cos(d * kRad);
}
double wrapAround(double d) {  // -180..180
  double r = std::fmod(d + 180, 360.0);
  return (r < 0 ? r + 360 : r) - 180;
}

struct Site {
  const char* name;
  double latitude, longitudeEast, height;
};
// Sites and seasons with many occultations between them.
const Site kSites[] = {
    {"São Paulo", -23.55, -46.63, 760},
    {"Lisboa", 38.7222, -9.1392, 50},
    {"Brasília", -15.7939, -47.8828, 1172},
};

struct Vec {
  double x, y, z;
};
Vec operator*(double k, Vec a) {
  return {k * a.x, k * a.y, k * a.z};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec unit(Vec a) {
  return (1 / std::sqrt(dot(a, a))) * a;
}
Vec fromRaDec(double ra, double dec) {
  return {cosD(dec) * cosD(ra), cosD(dec) * sinD(ra), sinD(dec)};
}

/// The library's place of a body: flags beyond the file ephemeris given.
std::vector<double> bodyAt(int body, double jdTt, int flags) {
  double x[6];
  char error[AS_MAXCH] = "";
  EXPECT_GE(swe_calc(jdTt, body, SEFLG_SWIEPH | flags, x, error), 0) << error;
  return {x[0], x[1], x[2], x[3], x[4], x[5]};
}

/// Position angle (degrees) of direction `p` on the sky at direction `m`,
/// both on one equator.
double positionAngleOf(Vec p, Vec m) {
  Vec east = unit(cross({0, 0, 1}, m));
  Vec north = cross(m, east);
  double pa = std::atan2(dot(p, east), dot(p, north)) / kRad;
  return pa < 0 ? pa + 360 : pa;
}

/// The Moon's orientation by the IAU/WGCCRE 2009 rotation model (Archinal
/// et al., Celest. Mech. Dyn. Astr. 109, 101 (2011)): the pole (alpha0,
/// delta0) and the prime meridian W on the ICRF, d days from J2000 TDB.
struct IauMoon {
  Vec pole;      // ICRF
  Vec meridian;  // ICRF, direction of longitude 0 in the equator
};
IauMoon iauMoon(double jdTdb) {
  double d = jdTdb - 2451545.0;
  double T = d / 36525;
  double E1 = 125.045 - 0.0529921 * d, E2 = 250.089 - 0.1059842 * d, E3 = 260.008 + 13.0120009 * d,
         E4 = 176.625 + 13.3407154 * d, E5 = 357.529 + 0.9856003 * d, E6 = 311.589 + 26.4057084 * d,
         E7 = 134.963 + 13.0649930 * d, E8 = 276.617 + 0.3287146 * d, E9 = 34.226 + 1.7484877 * d,
         E10 = 15.134 - 0.1589763 * d, E11 = 119.743 + 0.0036096 * d, E12 = 239.961 + 0.1643573 * d,
         E13 = 25.053 + 12.9590088 * d;
  double a0 = 269.9949 + 0.0031 * T - 3.8787 * sinD(E1) - 0.1204 * sinD(E2) + 0.0700 * sinD(E3) -
              0.0172 * sinD(E4) + 0.0072 * sinD(E6) - 0.0052 * sinD(E10) + 0.0043 * sinD(E13);
  double d0 = 66.5392 + 0.0130 * T + 1.5419 * cosD(E1) + 0.0239 * cosD(E2) - 0.0278 * cosD(E3) +
              0.0068 * cosD(E4) - 0.0029 * cosD(E6) + 0.0009 * cosD(E7) + 0.0008 * cosD(E10) -
              0.0009 * cosD(E13);
  double W = 38.3213 + 13.17635815 * d - 1.4e-12 * d * d + 3.5610 * sinD(E1) + 0.1208 * sinD(E2) -
             0.0642 * sinD(E3) + 0.0158 * sinD(E4) + 0.0252 * sinD(E5) - 0.0066 * sinD(E6) -
             0.0047 * sinD(E7) - 0.0046 * sinD(E8) + 0.0028 * sinD(E9) + 0.0052 * sinD(E10) +
             0.0040 * sinD(E11) + 0.0019 * sinD(E12) - 0.0044 * sinD(E13);
  Vec pole = fromRaDec(a0, d0);
  Vec node{-sinD(a0), cosD(a0), 0};  // the equator's ascending node on the ICRF equator
  Vec along = cross(pole, node);
  Vec meridian{cosD(W) * node.x + sinD(W) * along.x, cosD(W) * node.y + sinD(W) * along.y,
               cosD(W) * node.z + sinD(W) * along.z};
  return {pole, meridian};
}

/// A vector of the ICRF on the true equator and equinox of date, by the
/// rotation that takes two bodies' geometric ICRF directions into their
/// directions of date (triad).
Vec icrfToDate(Vec v, double jdTt) {
  const int geometric =
      SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL;
  auto vec = [](const std::vector<double>& x) { return Vec{x[0], x[1], x[2]}; };
  Vec a1 = vec(bodyAt(SE_SUN, jdTt, geometric | SEFLG_J2000 | SEFLG_ICRS));
  Vec a2 = vec(bodyAt(SE_MARS, jdTt, geometric | SEFLG_J2000 | SEFLG_ICRS));
  Vec b1 = vec(bodyAt(SE_SUN, jdTt, geometric));
  Vec b2 = vec(bodyAt(SE_MARS, jdTt, geometric));
  auto triad = [](Vec p, Vec q, Vec out[3]) {
    out[0] = unit(p);
    out[1] = unit(cross(p, q));
    out[2] = cross(out[0], out[1]);
  };
  Vec ta[3], tb[3];
  triad(a1, a2, ta);
  triad(b1, b2, tb);
  double c[3] = {dot(v, ta[0]), dot(v, ta[1]), dot(v, ta[2])};
  return {c[0] * tb[0].x + c[1] * tb[1].x + c[2] * tb[2].x,
          c[0] * tb[0].y + c[1] * tb[1].y + c[2] * tb[2].y,
          c[0] * tb[0].z + c[1] * tb[1].z + c[2] * tb[2].z};
}

double julianDayOf(const std::string& iso) {
  return 2451544.5 + hoursFrom("2000-01-01", iso) / 24;
}

struct Worst {
  double ca = 0, aa = 0, l = 0, b = 0, alt = 0, az = 0, elong = 0, speed = 0, angle = 0;
  int contacts = 0;
};

/// Runs the season for a site and checks each contact with the star at
/// least 10 degrees up.
void checkSite(const Site& site, const std::string& from, const std::string& to, Worst& worst) {
  SCOPED_TRACE(site.name);
  std::string where = std::to_string(site.latitude) + "," + std::to_string(site.longitudeEast) +
                      "," + std::to_string(site.height);
  RunResult r = runEventos({"--local", where, "--de", from, "--ate", to, "--formato", "json",
                            "--silencioso", "--alt-min", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  json result = json::parse(r.out);
  ASSERT_GE(result["eventos"].size(), 3u);
  swe_set_topo(site.longitudeEast, site.latitude, site.height);
  for (const json& e : result["eventos"]) {
    SCOPED_TRACE(e["estrela"].get<std::string>() + " " + e["imersao"]["ut"].get<std::string>());
    double deltaT = e["delta_t_s"].get<double>() / 86400;
    // Elongation: the geocentric apparent Moon and Sun at the closest approach.
    double maxTt = julianDayOf(e["maximo"]["ut"]) + deltaT;
    std::vector<double> gm = bodyAt(SE_MOON, maxTt, SEFLG_EQUATORIAL);
    std::vector<double> gs = bodyAt(SE_SUN, maxTt, SEFLG_EQUATORIAL);
    double elongation =
        std::acos(std::clamp(dot(fromRaDec(gm[0], gm[1]), fromRaDec(gs[0], gs[1])), -1.0, 1.0)) /
        kRad;
    worst.elong = std::max(worst.elong, std::fabs(elongation - e["elongacao"].get<double>()));

    for (const char* which : {"imersao", "emersao"}) {
      const json& c = e[which];
      if (c["alt_estrela"].get<double>() < 10) {
        continue;
      }
      ++worst.contacts;
      double jdUt = julianDayOf(c["ut"]);
      double jdTt = jdUt + deltaT;
      std::vector<double> moon = bodyAt(SE_MOON, jdTt, SEFLG_EQUATORIAL | SEFLG_TOPOCTR);
      std::vector<double> sun = bodyAt(SE_SUN, jdTt, SEFLG_EQUATORIAL | SEFLG_TOPOCTR);
      double pa = c["ap"].get<double>();

      // Bright limb angle (Meeus 48.5) and the cusp angle from it.
      double chi = std::atan2(cosD(sun[1]) * sinD(sun[0] - moon[0]),
                              sinD(sun[1]) * cosD(moon[1]) -
                                  cosD(sun[1]) * sinD(moon[1]) * cosD(sun[0] - moon[0])) /
                   kRad;
      double ca = std::fabs(wrapAround(pa - chi)) - 90;
      worst.ca = std::max(worst.ca, std::fabs(ca - c["ac"].get<double>()));
      double cusp = chi + (wrapAround(pa - chi) >= 0 ? 90 : -90);
      EXPECT_EQ(c["ac_corno"], std::fabs(wrapAround(cusp)) <= 90 ? "N" : "S");

      // Altitude and azimuth (Meeus 13.5, 13.6) with Saemundsson's
      // refraction (Meeus 16.4).
      double lst = swe_sidtime(jdUt) * 15 + site.longitudeEast;
      double H = lst - moon[0];
      double h = std::asin(sinD(site.latitude) * sinD(moon[1]) +
                           cosD(site.latitude) * cosD(moon[1]) * cosD(H)) /
                 kRad;
      double apparent = h + 1.02 / std::tan((h + 10.3 / (h + 5.11)) * kRad) / 60;
      double az = std::atan2(sinD(H), cosD(H) * sinD(site.latitude) -
                                          std::tan(moon[1] * kRad) * cosD(site.latitude)) /
                      kRad +
                  180;
      worst.alt = std::max(worst.alt, std::fabs(apparent - c["alt_lua"].get<double>()));
      worst.az = std::max(worst.az, std::fabs(wrapAround(az - c["az_lua"].get<double>())));

      // Libration: the observer's direction in the IAU body frame, at the
      // instant the light left the Moon.
      std::vector<double> icrf = bodyAt(SE_MOON, jdTt,
                                        SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_TOPOCTR | SEFLG_J2000 |
                                            SEFLG_ICRS | SEFLG_NOABERR | SEFLG_NOGDEFL);
      Vec topo{icrf[0], icrf[1], icrf[2]};
      double lightDays = std::sqrt(dot(topo, topo)) * 499.004784 / 86400;
      IauMoon body = iauMoon(jdTt - lightDays);
      Vec observer = unit(-1.0 * topo);
      Vec east = cross(body.pole, body.meridian);
      double l = std::atan2(dot(observer, east), dot(observer, body.meridian)) / kRad;
      double b = std::asin(dot(observer, body.pole)) / kRad;
      worst.l = std::max(worst.l, std::fabs(wrapAround(l - c["libracao_l"].get<double>())));
      worst.b = std::max(worst.b, std::fabs(b - c["libracao_b"].get<double>()));

      // Axis angle: the pole on the equator of date, at the Moon of date.
      double P = positionAngleOf(icrfToDate(body.pole, jdTt), fromRaDec(moon[0], moon[1]));
      worst.aa = std::max(worst.aa, std::fabs(wrapAround(pa - P - c["aa"].get<double>())));

      // The star's motion against the Moon: minus the Moon's topocentric
      // motion, from its places 30 s either side, on the sky (arcseconds).
      std::vector<double> before =
          bodyAt(SE_MOON, jdTt - 30.0 / 86400, SEFLG_EQUATORIAL | SEFLG_TOPOCTR);
      std::vector<double> after =
          bodyAt(SE_MOON, jdTt + 30.0 / 86400, SEFLG_EQUATORIAL | SEFLG_TOPOCTR);
      double vEast = -wrapAround(after[0] - before[0]) * cosD(moon[1]) * 3600 / 60;
      double vNorth = -(after[1] - before[1]) * 3600 / 60;
      double normal = std::fabs(vEast * sinD(pa) + vNorth * cosD(pa));
      double speed = std::hypot(vEast, vNorth);
      double angle = std::acos(std::min(1.0, normal / speed)) / kRad;
      worst.speed = std::max(worst.speed, std::fabs(normal / c["vel_normal"].get<double>() - 1));
      worst.angle = std::max(worst.angle, std::fabs(angle - c["ang_contato"].get<double>()));
    }
  }
}

TEST(EventosPrediction, AnglesLibrationAltitudesAndSpeedsAgreeWithAnIndependentComputation) {
  ephemeris::Ephemeris eph;  // sets the library's path to the files
  Worst worst;
  for (const Site& site : kSites) {
    checkSite(site, "2027-01-01", "2028-01-01", worst);
  }
  ASSERT_GT(worst.contacts, 40);
  EXPECT_LT(worst.ca, 0.2);
  EXPECT_LT(worst.aa, 0.3);
  EXPECT_LT(worst.l, 0.05);
  EXPECT_LT(worst.b, 0.05);
  EXPECT_LT(worst.alt, 0.05);
  EXPECT_LT(worst.az, 0.05);
  EXPECT_LT(worst.elong, 0.05);
  EXPECT_LT(worst.speed, 0.03);
  EXPECT_LT(worst.angle, 1);
  std::printf(
      "%d contacts; worst: CA %.4f, AA %.4f, l %.4f, b %.4f, alt %.4f, az %.4f, elongation "
      "%.4f (degrees), vel_normal %.2f %%, ang_contato %.3f\n",
      worst.contacts, worst.ca, worst.aa, worst.l, worst.b, worst.alt, worst.az, worst.elong,
      100 * worst.speed, worst.angle);
}

/// The elements written for a run, read back.
std::vector<ElementSet> writtenElements(const std::string& folder) {
  std::vector<ElementSet> sets;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ElementFileResult file = readElementPath(entry.path().string());
    EXPECT_TRUE(file.elements.has_value()) << entry.path();
    if (file.elements) {
      sets.push_back(*file.elements);
    }
  }
  return sets;
}

/// The contact's UT (hours from 0 h of the elements' day) at a site by the
/// core, or NaN when the site misses it.
double contactHours(const ElementSet& e, double latitude, double longitudeEast, double height,
                    bool immersion) {
  LocalCircumstances lc =
      computeLocalCircumstances(e, siteFromGeodetic(latitude, -longitudeEast, height));
  if (lc.outcome != LocalOutcome::Occulted) {
    return std::nan("");
  }
  return immersion ? lc.immersion.ut : lc.emersion.ut;
}

/// The elements of the run whose contact at the site falls at `iso`.
const ElementSet* elementsOf(const std::vector<ElementSet>& sets, const Site& site,
                             const std::string& iso, bool immersion, double& hours) {
  for (const ElementSet& e : sets) {
    double h = contactHours(e, site.latitude, site.longitudeEast, site.height, immersion);
    std::optional<companion::CalendarDate> day = companion::isoDateInText(e.title);
    if (!std::isnan(h) && day &&
        std::fabs(hoursFrom(companion::formatIsoDate(*day), iso) - h) * 3600 < 0.06) {
      hours = h;
      return &e;
    }
  }
  return nullptr;
}

// A and B predict the contact of a site moved a few km: the core, run on
// the moved site, finds it where t + A dlon + B dlat says; A and B also
// agree with differences taken over a wider step.
TEST(EventosPrediction, MovingTheSiteByAAndBFindsTheContactWhereTheySay) {
  const Site sites[] = {{"Brasília", -15.7939, -47.8828, 1172}, {"Minas", -21.9, -43.35, 680}};
  const char* spans[][2] = {{"2026-01-01", "2026-07-01"}, {"2027-02-28", "2027-03-01"}};
  int checked = 0;
  double worst = 0;
  for (int i = 0; i < 2; ++i) {
    const Site& site = sites[i];
    SCOPED_TRACE(site.name);
    ScratchFolder scratch("eventos-coef");
    const std::string folder = scratch.path();
    std::string where = std::to_string(site.latitude) + "," + std::to_string(site.longitudeEast) +
                        "," + std::to_string(site.height);
    RunResult r = runEventos({"--local", where, "--de", spans[i][0], "--ate", spans[i][1],
                              "--formato", "json", "--silencioso", "--elementos", folder});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<ElementSet> sets = writtenElements(folder);
    json result = json::parse(r.out);
    for (const json& e : result["eventos"]) {
      for (const char* which : {"imersao", "emersao"}) {
        const json& c = e[which];
        if (c["coef_a"].is_null()) {
          EXPECT_GT(c["ang_contato"].get<double>(), 80);
          continue;
        }
        bool immersion = std::string(which) == "imersao";
        double t = 0;
        const ElementSet* set = elementsOf(sets, site, c["ut"], immersion, t);
        ASSERT_NE(set, nullptr) << c.dump();
        double A = c["coef_a"].get<double>();
        double B = c["coef_b"].get<double>();
        const double dLon = 0.03, dLat = -0.02;  // 3.1 km east, 2.2 km south
        double moved = contactHours(*set, site.latitude + dLat, site.longitudeEast + dLon,
                                    site.height, immersion);
        double predicted = t + (A * dLon + B * dLat) / 60;
        double allowed = std::max(0.02 * (std::fabs(dLon) + std::fabs(dLat)),
                                  0.03 * std::fabs(A * dLon) + 0.03 * std::fabs(B * dLat));
        EXPECT_NEAR((moved - predicted) * 60, 0, allowed) << c.dump();
        // The derivatives over a step five times wider.
        const double h = 0.05;
        double aWide =
            (contactHours(*set, site.latitude, site.longitudeEast + h, site.height, immersion) -
             contactHours(*set, site.latitude, site.longitudeEast - h, site.height, immersion)) *
            60 / (2 * h);
        double bWide =
            (contactHours(*set, site.latitude + h, site.longitudeEast, site.height, immersion) -
             contactHours(*set, site.latitude - h, site.longitudeEast, site.height, immersion)) *
            60 / (2 * h);
        EXPECT_NEAR(A, aWide, std::max(0.02, 0.03 * std::fabs(aWide)));
        EXPECT_NEAR(B, bWide, std::max(0.02, 0.03 * std::fabs(bWide)));
        worst = std::max(worst, std::fabs(moved - predicted) * 3600);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 10);
  std::printf("%d contacts moved by 3.1 km east and 2.2 km south: worst miss %.3f s\n", checked,
              worst);
}

/// The point `km` along azimuth `azimuthDeg` (from north through east)
/// from a place, on a sphere of 6371 km.
void walk(double latitude, double longitude, double km, double azimuthDeg, double& toLat,
          double& toLon) {
  double delta = km / 6371;
  double phi = latitude * kRad;
  double theta = azimuthDeg * kRad;
  double phi2 = std::asin(std::sin(phi) * std::cos(delta) +
                          std::cos(phi) * std::sin(delta) * std::cos(theta));
  double dLon = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi),
                           std::cos(delta) - std::sin(phi) * std::sin(phi2));
  toLat = phi2 / kRad;
  toLon = longitude + dLon / kRad;
}

// Walking distancia_km along azimute from the site reaches the limit: the
// core gives m = +1 (norte) or -1 (sul) there, and a kilometre to either
// side along the same line |m| is beyond and short of 1.
TEST(EventosPrediction, WalkingToTheLimitFindsMEqualToOne) {
  const struct {
    Site site;
    const char* from;
    const char* to;
  } cases[] = {
      {{"Minas, Antares", -21.9, -43.35, 680}, "2027-02-28", "2027-03-01"},
      {{"Lisboa, Mebsuta", 38.7222, -9.1392, 50}, "2027-07-03", "2027-07-05"},
      {{"Brasília, Elnath", -15.7939, -47.8828, 1172}, "2026-01-01", "2026-01-03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site.name);
    ScratchFolder scratch("eventos-limit");
    const std::string folder = scratch.path();
    std::string where = std::to_string(c.site.latitude) + "," +
                        std::to_string(c.site.longitudeEast) + "," + std::to_string(c.site.height);
    RunResult r = runEventos({"--local", where, "--de", c.from, "--ate", c.to, "--formato", "json",
                              "--silencioso", "--alt-min", "-90", "--elementos", folder});
    ASSERT_EQ(r.status, 0) << r.err;
    json result = json::parse(r.out);
    ASSERT_EQ(result["eventos"].size(), 1u);
    const json& limit = result["eventos"][0]["limite"];
    ASSERT_TRUE(limit.is_object()) << result.dump(1);
    std::vector<ElementSet> sets = writtenElements(folder);
    ASSERT_EQ(sets.size(), 1u);
    double side = limit["lado"] == "norte" ? 1 : -1;
    double km = limit["distancia_km"].get<double>();
    auto mAt = [&](double along) {
      double lat = 0, lon = 0;
      walk(c.site.latitude, c.site.longitudeEast, along, limit["azimute"].get<double>(), lat, lon);
      return computeLocalCircumstances(sets[0], siteFromGeodetic(lat, -lon, c.site.height)).m;
    };
    EXPECT_NEAR(mAt(km), side, 0.001);
    EXPECT_LT(std::fabs(mAt(km - 1)), 1);
    EXPECT_GT(std::fabs(mAt(km + 1)), 1);
    EXPECT_EQ(result["eventos"][0]["rasante"], km <= 5);
  }
}

}  // namespace
}  // namespace ocultacoes::eventos::testing
