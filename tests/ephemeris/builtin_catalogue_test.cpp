// The built-in zodiacal catalogue (data/stars/estrelas_zodiacais.bin) and
// the default TT - UT table.

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "ephemeris/delta_t.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "support/files.hpp"

namespace ocultacoes::ephemeris {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kObliquityJ2000 = 23.4392911;

double eclipticLatitude(const StarRecord& s) {
  double e = kObliquityJ2000 * kPi / 180, a = s.raDeg * kPi / 180, d = s.decDeg * kPi / 180;
  return std::asin(std::sin(d) * std::cos(e) - std::cos(d) * std::sin(e) * std::sin(a)) * 180 / kPi;
}

double separationArcsec(const StarRecord& a, const StarRecord& b) {
  auto unit = [](const StarRecord& s) {
    double ra = s.raDeg * kPi / 180, dec = s.decDeg * kPi / 180;
    return std::array<double, 3>{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra),
                                 std::sin(dec)};
  };
  auto u = unit(a), v = unit(b);
  double chord = std::hypot(u[0] - v[0], u[1] - v[1], u[2] - v[2]);
  return 2 * std::asin(chord / 2) * 180 / kPi * 3600;
}

// Entries of the bright-star file within the band that are no star (or,
// Trappist-1, far too faint): none may enter the built-in catalogue.
const std::set<std::string> kNotStars = {"Facies",           "GCLiu",           "GCRS00",
                                         "Gal. Center",      "Galactic Center", "Infrared Dragon",
                                         "Praesepe Cluster", "Spiculum",        "Trappist-1",
                                         "ZerL2000",         "Zero2000"};

// Its load time is measured in bench/ephemeris (catalogue_bench).
TEST(BuiltInCatalogue, HoldsTheWholeBand) {
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  ASSERT_EQ(catalogue.stars().size(), 58780u);
  std::map<int, int> byMagnitude;
  int hip = 0, sao = 0, hd = 0, hr = 0;
  for (const StarRecord& s : catalogue.stars()) {
    EXPECT_LE(std::fabs(eclipticLatitude(s)), 7.0 + 1e-9) << s.designation;
    EXPECT_LE(s.magnitude, 10.5) << s.designation;
    ++byMagnitude[static_cast<int>(std::floor(s.magnitude))];
    hip += s.hip != 0;
    sao += s.sao != 0;
    hd += s.hd != 0;
    hr += s.hr != 0;
    // Every star is named: by the bright-star file, its number or its place.
    EXPECT_FALSE(displayName(s).empty());
    if (s.hip == 0 && s.name.empty()) {
      EXPECT_EQ(s.designation, j2000Name(s));
    }
  }
  EXPECT_EQ(hip, 12318);
  EXPECT_GT(sao, 11000);
  EXPECT_GT(hd, 11000);
  EXPECT_GT(hr, 1100);
  EXPECT_EQ(byMagnitude[4], 136);  // the naked-eye stars are all there
  EXPECT_GT(byMagnitude[10], 20000);
}

// The place check of the conversion: every star of the bright-star file
// within the band is in the catalogue with its name, designation and place
// (which the catalogue takes from that file), and has a Hipparcos number;
// every Hipparcos star of the catalogue that the file does not list lies
// farther from any of the file's stars than the worst difference the
// conversion measured between the two (3.3", data/stars/README.md), so no
// bright star is there twice.
TEST(BuiltInCatalogue, BrightStarsKeepTheirNamesAndPlaces) {
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  StarCatalogue bright = StarCatalogue::readFile(OCULTACOES_EPHE_DIR "/sefstars.txt");
  int checked = 0;
  std::set<std::string> leftOut;
  for (const StarRecord& b : bright.stars()) {
    if (std::fabs(eclipticLatitude(b)) > 7.0) continue;
    std::string shown = b.name.empty() ? b.designation : b.name;
    const StarRecord* found = nullptr;
    for (const StarRecord& s : catalogue.stars()) {
      if (separationArcsec(s, b) < 0.001) found = &s;
    }
    if (found == nullptr) {
      leftOut.insert(shown);
      continue;
    }
    SCOPED_TRACE(shown + " " + b.designation);
    EXPECT_NE(found->hip, 0);
    EXPECT_EQ(found->pmRaMasPerYear, b.pmRaMasPerYear);
    EXPECT_EQ(found->pmDecMasPerYear, b.pmDecMasPerYear);
    EXPECT_NEAR(found->magnitude, b.magnitude, 0.0005);
    // Its designation and name find it (a name two stars share, Algedi,
    // finds one of them).
    EXPECT_EQ(catalogue.find(b.designation), found);
    if (!b.name.empty()) {
      ASSERT_NE(catalogue.find(b.name), nullptr);
      EXPECT_EQ(catalogue.find(b.name)->name, found->name);
    }
    // No other entry for it: only other components of the same system
    // stand within the worst difference the conversion measured.
    for (const StarRecord& s : catalogue.stars()) {
      if (&s != found && std::fabs(s.decDeg - b.decDeg) < 0.01 && separationArcsec(s, b) < 3.4) {
        EXPECT_EQ(s.hip, found->hip) << s.designation;
        EXPECT_NE(s.component, found->component) << s.designation;
      }
    }
    ++checked;
  }
  EXPECT_GE(checked, 150);
  EXPECT_EQ(leftOut, kNotStars);
}

TEST(BuiltInCatalogue, FindsAStarByNameDesignationNumberOrPlace) {
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  const StarRecord* antares = catalogue.find("Antares");
  ASSERT_NE(antares, nullptr);
  EXPECT_EQ(antares->hip, 80763);
  EXPECT_EQ(antares->sao, 184415);
  EXPECT_EQ(antares->hd, 148478);
  EXPECT_EQ(antares->hr, 6134);
  EXPECT_TRUE(antares->doubleStar);
  EXPECT_EQ(antares->variableType, "LC");
  for (const char* typed :
       {"antares", "ALF SCO", "alpha Sco", "HIP 80763", "hip80763", "SAO 184415", "sao 184415",
        "HD 148478", "hd148478", "HR 6134", "Jyeshtha"}) {
    EXPECT_EQ(catalogue.find(typed), antares) << typed;
  }
  EXPECT_EQ(catalogue.find(j2000Name(*antares)), antares);
  // Aliases of the bright-star file: Rohini is Aldebaran.
  const StarRecord* aldebaran = catalogue.find("Aldebaran");
  ASSERT_NE(aldebaran, nullptr);
  EXPECT_EQ(catalogue.find("rohini"), aldebaran);
  // Faint stars, by number and by place, in any case.
  int faint = 0;
  for (const StarRecord& s : catalogue.stars()) {
    if (s.magnitude < 10 || faint >= 200) continue;
    ++faint;
    std::string name = j2000Name(s);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const StarRecord* found = catalogue.find(lower);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(j2000Name(*found), name);
  }
  const StarRecord* component = nullptr;
  for (const StarRecord& s : catalogue.stars()) {
    if (s.component == "B" && s.hip != 0) component = &s;
  }
  ASSERT_NE(component, nullptr);
  std::string typed = "hip " + std::to_string(component->hip) + " b";
  EXPECT_EQ(catalogue.find(typed), component) << typed;
  EXPECT_EQ(catalogue.find("HIP 999999"), nullptr);
  EXPECT_EQ(catalogue.find("HIP"), nullptr);
  EXPECT_EQ(catalogue.find("HD 12x"), nullptr);
  EXPECT_EQ(catalogue.find("J999999.99+999999.9"), nullptr);
}

TEST(BuiltInCatalogue, NamesAStarByItsJ2000Place) {
  StarRecord s;
  s.raDeg = (19 + 20 / 60.0 + 7.489 / 3600) * 15;
  s.decDeg = -(24 + 22 / 60.0 + 38.89 / 3600);
  EXPECT_EQ(j2000Name(s), "J192007.48-242238.8");  // truncated, not rounded
  s.raDeg = 0;
  s.decDeg = 0.5 / 3600;
  EXPECT_EQ(j2000Name(s), "J000000.00+000000.5");
  StarRecord t;
  t.hip = 80763;
  t.sao = 184415;
  t.component = "A";
  t.doubleStar = true;
  t.variableType = "LC";
  EXPECT_EQ(identifiersText(t), "HIP 80763, SAO 184415, componente A, dupla, variável LC");
  EXPECT_EQ(identifiersText(StarRecord{}), "");
}

TEST(BuiltInCatalogue, ADamagedFileIsRefused) {
  std::string bytes = testing::readText(builtInCataloguePath());
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(StarCatalogue::decode(bytes).stars().size(), 58780u);
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{10}, std::size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_THROW(StarCatalogue::decode(std::string_view(bytes).substr(0, cut)), EphemerisError)
        << cut;
  }
  EXPECT_THROW(StarCatalogue::decode(bytes + "x"), EphemerisError);
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_THROW(StarCatalogue::decode(other), EphemerisError);
}

double jdOf(int year, int month, int day) {
  return swe_julday(year, month, day, 0, SE_GREG_CAL);
}

TEST(DefaultDeltaT, ObservedYearlyThenHeldAtTheLastValue) {
  // The rows of the table (IERS EOP C04 with the leap seconds) at their instants.
  EXPECT_DOUBLE_EQ(defaultDeltaTSeconds(jdOf(1972, 1, 1)), 42.23);
  EXPECT_DOUBLE_EQ(defaultDeltaTSeconds(jdOf(2000, 1, 1)), 63.83);
  EXPECT_DOUBLE_EQ(defaultDeltaTSeconds(jdOf(2020, 1, 1)), 69.36);
  EXPECT_DOUBLE_EQ(defaultDeltaTSeconds(kDeltaTLastObservedJdUt), 69.20);
  // Linear between them.
  double middle = (jdOf(2016, 1, 1) + jdOf(2017, 1, 1)) / 2;
  EXPECT_NEAR(defaultDeltaTSeconds(middle), (68.10 + 68.59) / 2, 1e-9);
  // Held after the last observation, however far.
  for (double jd : {jdOf(2022, 12, 1), jdOf(2027, 6, 1), jdOf(2100, 1, 1), jdOf(2399, 1, 1)}) {
    EXPECT_EQ(defaultDeltaTSeconds(jd), 69.20);
  }
  // Never a step of more than what a year brings, across the table and
  // where the library's model takes over before 1972.
  double previous = defaultDeltaTSeconds(jdOf(1960, 1, 1));
  for (double jd = jdOf(1960, 1, 1); jd < jdOf(2030, 1, 1); jd += 30) {
    double value = defaultDeltaTSeconds(jd);
    EXPECT_LT(std::fabs(value - previous), 0.5) << jd;
    previous = value;
  }
  char error[AS_MAXCH] = "";
  EXPECT_DOUBLE_EQ(defaultDeltaTSeconds(jdOf(1900, 1, 1)),
                   swe_deltat_ex(jdOf(1900, 1, 1), SEFLG_SWIEPH, error) * 86400);
}

}  // namespace
}  // namespace ocultacoes::ephemeris
