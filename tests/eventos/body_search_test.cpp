// The planets' and asteroids' occultations of the built command against the
// ephemeris library's own local occultation search: over years at a few
// sites, every event the library finds with the body above the horizon is
// listed and none is added; the four contacts agree.
//
// The library's Moon is about 0.8 km smaller than the shadow's L0 (1738.09
// km): a contact moves by that over the Moon's speed along the limb normal,
// about 1.5 s head-on and more toward a graze, where the comparison of the
// times is left out (the contact's angle to the limb normal over 75
// degrees); the disc's own size differs a little too (the library takes
// Saturn's mean radius, 3.5 % under the equatorial one here).

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_runner.hpp"
#include "ephemeris/solar_system.hpp"

namespace ocultacoes::eventos::testing {
namespace {

struct Site {
  const char* name;
  double latitude, longitudeEast, height;
  int fromYear, toYear;  // [from, to)
};
const Site kSites[] = {
    {"Sydney", -33.87, 151.21, 50, 2027, 2037},
    {"Sao Paulo", -23.55, -46.63, 760, 2027, 2037},
    {"Lisboa", 38.72, -9.14, 50, 2027, 2037},
    {"Tokyo", 35.68, 139.69, 40, 2030, 2035},
};
void PrintTo(const Site& s, std::ostream* out) {
  *out << s.name;
}

struct Occultation {
  std::string body;
  double c[4];             // C1..C4, JD (UT); NaN when none
  double contactAngle[2];  // of C1 and C4 to the limb normal, degrees (ours only)
  double altitude[2];      // apparent altitude of the body at C1 and C4 (ours only)
  double diameterArcsec;   // ours only
};

// "2027-01-08T05:56:04.9Z" as a Julian day (UT).
double jdOf(const nlohmann::json& v) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  if (v.is_null() || std::sscanf(v.get<std::string>().c_str(), "%d-%d-%dT%d:%d:%lfZ", &year, &month,
                                 &day, &hour, &minute, &second) != 6) {
    return std::nan("");
  }
  return swe_julday(year, month, day, hour + minute / 60.0 + second / 3600, SE_GREG_CAL);
}

std::vector<Occultation> ours(const Site& s, double altMin) {
  char local[96];
  std::snprintf(local, sizeof local, "%.4f,%.4f,%.0f", s.latitude, s.longitudeEast, s.height);
  RunResult run = runEventos({"--local", local, "--de", std::to_string(s.fromYear) + "-01-01",
                              "--ate", std::to_string(s.toYear) + "-01-01", "--so-planetas",
                              "--alt-min", std::to_string(altMin), "--todas", "--formato", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Occultation> out;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  for (const nlohmann::json& e : document["eventos"]) {
    Occultation o{};
    o.body = e["corpo"]["nome"];
    o.c[0] = jdOf(e["imersao"]["ut"]);
    o.c[1] = e["c2"].is_null() ? std::nan("") : jdOf(e["c2"]["ut"]);
    o.c[2] = e["c3"].is_null() ? std::nan("") : jdOf(e["c3"]["ut"]);
    o.c[3] = jdOf(e["emersao"]["ut"]);
    o.contactAngle[0] = e["imersao"]["ang_contato"];
    o.contactAngle[1] = e["emersao"]["ang_contato"];
    o.altitude[0] = e["imersao"]["alt_estrela"];
    o.altitude[1] = e["emersao"]["alt_estrela"];
    o.diameterArcsec = e["corpo"]["diametro_arcsec"];
    out.push_back(o);
  }
  return out;
}

std::vector<Occultation> library(const Site& s) {
  swe_set_ephe_path(const_cast<char*>(OCULTACOES_EPHE_DIR));
  double geo[3] = {s.longitudeEast, s.latitude, s.height};
  double from = swe_julday(s.fromYear, 1, 1, 0, SE_GREG_CAL);
  double to = swe_julday(s.toYear, 1, 1, 0, SE_GREG_CAL);
  std::vector<Occultation> out;
  for (const ephemeris::BodyRecord& body : ephemeris::kBodies) {
    // From a little before the span, so that an event whose C1 is just
    // inside it is not taken for the one before.
    for (double t = from - 1;;) {
      double tret[10] = {}, attr[20] = {};
      char error[AS_MAXCH] = "";
      int32 found =
          swe_lun_occult_when_loc(t, body.number, nullptr, SEFLG_SWIEPH, geo, tret, attr, 0, error);
      if (found <= 0 || tret[1] >= to) break;
      t = tret[0] + 1;
      if (tret[1] < from) continue;
      Occultation o{};
      o.body = body.name;
      for (int i = 0; i < 4; ++i) o.c[i] = tret[i + 1] > 0 ? tret[i + 1] : std::nan("");
      out.push_back(o);
    }
  }
  swe_close();
  return out;
}

// The rate of the topocentric separation of the Moon's and the body's
// centres at a site, arcseconds per second, from the library's apparent
// places a minute apart.
double separationRate(const Site& s, const std::string& bodyName, double jdUt) {
  int number = -1;
  for (const ephemeris::BodyRecord& body : ephemeris::kBodies) {
    if (bodyName == body.name) number = body.number;
  }
  EXPECT_GE(number, 0) << bodyName;
  swe_set_ephe_path(const_cast<char*>(OCULTACOES_EPHE_DIR));
  swe_set_topo(s.longitudeEast, s.latitude, s.height);
  auto separation = [&](double jd) {
    double moon[6], body[6];
    char error[AS_MAXCH] = "";
    const int32 flags = SEFLG_SWIEPH | SEFLG_TOPOCTR | SEFLG_EQUATORIAL;
    EXPECT_GE(swe_calc_ut(jd, SE_MOON, flags, moon, error), 0) << error;
    EXPECT_GE(swe_calc_ut(jd, number, flags, body, error), 0) << error;
    const double r = M_PI / 180;
    double cosine =
        std::sin(moon[1] * r) * std::sin(body[1] * r) +
        std::cos(moon[1] * r) * std::cos(body[1] * r) * std::cos((moon[0] - body[0]) * r);
    return std::acos(std::min(1.0, cosine)) / r * 3600;
  };
  double rate = (separation(jdUt + 30 / 86400.0) - separation(jdUt - 30 / 86400.0)) / 60;
  swe_close();
  return rate;
}

const Occultation* matching(const std::vector<Occultation>& list, const Occultation& o) {
  for (const Occultation& x : list) {
    if (x.body == o.body && std::fabs(x.c[0] - o.c[0]) < 0.1) return &x;
  }
  return nullptr;
}

class BodyOccultations : public ::testing::TestWithParam<Site> {};

TEST_P(BodyOccultations, AreThoseOfTheLibrarysLocalSearch) {
  const Site& s = GetParam();
  std::vector<Occultation> reference = library(s);
  // Ours with the body a little below the horizon too, so that an event the
  // library sees just above it is not missed for the refraction's sake;
  // and ours clearly above it, which the library must have.
  std::vector<Occultation> wide = ours(s, -1);
  std::vector<Occultation> shown = ours(s, 1);
  double worst[4] = {0, 0, 0, 0};
  double worstCrossing = 0;           // relative, of discs crossing in more than 3 s
  double worstShortCrossing = 0;      // of the others, s
  std::vector<double> libraryExcess;  // the library's C2 - C1 (C4 - C3) less ours, s
  int compared = 0;
  for (const Occultation& r : reference) {
    const Occultation* o = matching(wide, r);
    ASSERT_NE(o, nullptr) << "missed: " << r.body << " C1 JD " << r.c[0];
    // C1 with C2, C4 with C3: away from a graze the times agree.
    for (int side = 0; side < 2; ++side) {
      if (o->contactAngle[side] > 75 || o->altitude[side] < 0) continue;
      for (int i : side == 0 ? std::vector<int>{0, 1} : std::vector<int>{3, 2}) {
        if (std::isnan(r.c[i]) != std::isnan(o->c[i])) {
          // The disc wholly covered or not: only at the very edge of a graze.
          ADD_FAILURE() << r.body << " C" << i + 1 << " found by one side only";
          continue;
        }
        if (std::isnan(r.c[i])) continue;
        // C1 and C4 within 5 s; the inner contacts of a disc tens of
        // arcseconds wide meet the limb more obliquely than the outer ones
        // and move more with the two Moons' difference.
        double seconds = (o->c[i] - r.c[i]) * 86400;
        EXPECT_LE(std::fabs(seconds), i == 0 || i == 3 ? 5.0 : 12.0) << r.body << " C" << i + 1;
        worst[i] = std::max(worst[i], std::fabs(seconds));
      }
      // Head-on, C1 to C2 (C3 to C4) is the disc's crossing time: its
      // diameter over the rate at which the centres' topocentric
      // separation changes there (the library's places), within 10 % (0.2 s
      // for an asteroid's fraction of a second). The library's own C2 - C1
      // is no reference for it: it runs about 2 s longer for every disc,
      // 2.4 s for Juno's 0.12" (measured here).
      int a = side == 0 ? 0 : 2, b = a + 1;
      if (o->contactAngle[side] < 30 && !std::isnan(o->c[a]) && !std::isnan(o->c[b])) {
        double rate = separationRate(s, r.body, (o->c[a] + o->c[b]) / 2);
        double expected = o->diameterArcsec / std::fabs(rate);
        double own = (o->c[b] - o->c[a]) * 86400;
        EXPECT_NEAR(own, expected, std::max(0.1 * expected, 0.2))
            << r.body << (side == 0 ? " C1-C2" : " C3-C4");
        if (expected > 3) {
          worstCrossing = std::max(worstCrossing, std::fabs(own - expected) / expected);
        } else {
          worstShortCrossing = std::max(worstShortCrossing, std::fabs(own - expected));
        }
        if (!std::isnan(r.c[a]) && !std::isnan(r.c[b])) {
          libraryExcess.push_back((r.c[b] - r.c[a]) * 86400 - own);
        }
      }
      ++compared;
    }
  }
  for (const Occultation& o : shown) {
    EXPECT_NE(matching(reference, o), nullptr) << "added: " << o.body << " C1 JD " << o.c[0];
    EXPECT_EQ(&o, matching(shown, o)) << "listed twice: " << o.body << " C1 JD " << o.c[0];
  }
  std::map<std::string, int> counts;
  for (const Occultation& r : reference) ++counts[r.body];
  std::string list;
  for (const auto& [body, n] : counts) list += " " + body + " " + std::to_string(n);
  std::printf(
      "%s %d-%d: %zu occultations (%s ); %d contact pairs compared, worst C1 %.2f s, C2 "
      "%.2f s, C3 %.2f s, C4 %.2f s; head-on crossing times within %.1f %% (under 3 s: "
      "%.2f s; the library's longer by %.1f to %.1f s)\n",
      s.name, s.fromYear, s.toYear, reference.size(), list.c_str(), compared, worst[0], worst[1],
      worst[2], worst[3], worstCrossing * 100, worstShortCrossing,
      libraryExcess.empty() ? 0 : *std::min_element(libraryExcess.begin(), libraryExcess.end()),
      libraryExcess.empty() ? 0 : *std::max_element(libraryExcess.begin(), libraryExcess.end()));
}

INSTANTIATE_TEST_SUITE_P(Sites, BodyOccultations, ::testing::ValuesIn(kSites),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

// The elements file of a Saturn event, written by --elementos, gives in
// the interactive program the disc centre's contacts: at the mean of C1
// and C2 (C3 and C4) where the limb meets the disc head-on. Obliquely the
// curve of the limb moves the centre's contact from that mean by
// r^2 tan^2(theta) / (2 R cos(theta)) (r, R the disc's and the Moon's
// radii, theta the contact angle): 0.7 s for Saturn at 60 degrees, so the
// mean is compared within 0.3 s only under 45 degrees.
TEST(BodyOccultationElements, GiveTheCentresContactsInTheInteractiveProgram) {
  const struct {
    const char* local;
    double latitude, longitudeEast, height;
    const char* from;
    const char* to;
    const char* file;
  } kCases[] = {
      {"38.72,-9.14,50", 38.72, -9.14, 50, "2036-12-01", "2036-12-31", "SATURNO-2036-12-09.DAT"},
      {"-23.55,-46.63,760", -23.55, -46.63, 760, "2036-07-01", "2036-08-01",
       "SATURNO-2036-07-24.DAT"},
      {"-33.87,151.21,50", -33.87, 151.21, 50, "2031-08-01", "2031-09-01",
       "SATURNO-2031-08-12.DAT"},
  };
  int compared = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    ScratchFolder dir("eventos-saturno");
    RunResult run =
        runEventos({"--local", c.local, "--de", c.from, "--ate", c.to, "--corpos", "saturno",
                    "--so-planetas", "--formato", "json", "--elementos", dir.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    ASSERT_EQ(document["eventos"].size(), 1u);
    const nlohmann::json& e = document["eventos"][0];
    std::string day = e["imersao"]["ut"].get<std::string>().substr(0, 10);
    auto hours = [&](const nlohmann::json& contact) {
      return hoursFrom(day, contact["ut"].get<std::string>());
    };
    std::vector<ProgramContact> program =
        programContacts(dir.file(c.file), c.latitude, -c.longitudeEast, c.height);
    ASSERT_EQ(program.size(), 2u);
    double immersion = (hours(e["imersao"]) + hours(e["c2"])) / 2;
    double emersion = (hours(e["c3"]) + hours(e["emersao"])) / 2;
    // Between C1 and C2, between C3 and C4, always.
    EXPECT_GT(program[0].utHours, hours(e["imersao"]));
    EXPECT_LT(program[0].utHours, hours(e["c2"]));
    EXPECT_GT(program[1].utHours, hours(e["c3"]));
    EXPECT_LT(program[1].utHours, hours(e["emersao"]));
    if (e["imersao"]["ang_contato"].get<double>() < 45) {
      EXPECT_NEAR(program[0].utHours, immersion, 0.3 / 3600);
      ++compared;
    }
    if (e["emersao"]["ang_contato"].get<double>() < 45) {
      EXPECT_NEAR(program[1].utHours, emersion, 0.3 / 3600);
      ++compared;
    }
    std::printf("%s: centre - mean of C1 and C2 %+.2f s, of C3 and C4 %+.2f s\n", c.file,
                (program[0].utHours - immersion) * 3600, (program[1].utHours - emersion) * 3600);
  }
  EXPECT_GE(compared, 2);
}

}  // namespace
}  // namespace ocultacoes::eventos::testing
