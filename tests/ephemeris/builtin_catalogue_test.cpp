// The built-in zodiacal catalogue (data/stars/estrelas_zodiacais.bin) and
// the default TT - UT table.

#include <gtest/gtest.h>
#include <swephexp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ephemeris/data_path.hpp"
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

// (Its load time is measured by bench/elementos, BM_DecodeBuiltInCatalogue.)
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

// What the zone files say of the stars that take the bright-star file's
// data (data/stars/valores_das_zonas.csv, written by the conversion).
struct ZoneValues {
  int hip;
  double parallaxMas, pmRaMasPerYear, pmDecMasPerYear, magnitude;
  std::string designation;  // the bright-star file's (its name when it has none)
};

std::vector<ZoneValues> zoneValues() {
  std::istringstream in(
      testing::readText(testing::sourceDir() + "/data/stars/valores_das_zonas.csv"));
  std::vector<ZoneValues> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("hip,", 0) == 0) continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    if (f.size() != 7) throw std::runtime_error("bad row: " + line);
    rows.push_back({std::stoi(f[0]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]),
                    std::stod(f[5]), f[6]});
  }
  return rows;
}

// The zone files against the bright-star file, star by star: parallaxes
// within 1 mas, motions within 2 mas/yr, V within 0.1 (the zone files' V
// comes in steps of 0.05). A field read in a wrong unit puts every star
// out; the stars listed are those whose values the bright-star file takes
// from later astrometry (orbiting pairs, the Pleiades, multiple systems)
// or gives for the combined light of a pair.
TEST(BuiltInCatalogue, TheZoneFilesAgreeWithTheBrightStarFile) {
  const std::set<std::string> kDiffer = {
      "16Tau",   "19Psc",  "19Tau", "20Tau",   "21Tau",   "22Tau",   "23Tau",   "28Tau",
      "al-1Cap", "alCnc",  "alSco", "be-1Sco", "be-2Sco", "beCap",   "ch-2Ori", "chVir",
      "deSco",   "deSgr",  "deTau", "epCnc",   "epTau",   "etCap",   "etCnc",   "etPsc",
      "etVir",   "gaCnc",  "gaSgr", "gaVir",   "ioAqr",   "ioLeo",   "kaGem",   "kaLib",
      "laAqr",   "laLib",  "muCet", "nuAri",   "nuGem",   "nuLib",   "omeGem",  "omePsc",
      "omeSgr",  "omiPsc", "phAqr", "phGem",   "piCap",   "piPsc",   "piVir",   "ps-3Aqr",
      "psVir",   "rhCap",  "siAqr", "siSco",   "ta-1Ari", "taSgr",   "taTau",   "th-1Tau",
      "thVir",   "upCap",  "upSgr", "xi-1Cet", "xi-2Cet", "xi-2Sgr", "xiCnc",   "ze-1Lib",
      "zeCnc",   "zeGem",  "zePscA"};
  StarCatalogue bright = StarCatalogue::readFile(OCULTACOES_EPHE_DIR "/sefstars.txt");
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  std::vector<ZoneValues> rows = zoneValues();
  ASSERT_GE(rows.size(), 150u);
  std::set<std::string> differ;
  for (const ZoneValues& z : rows) {
    SCOPED_TRACE(z.designation);
    const StarRecord* b = nullptr;
    for (const StarRecord& s : bright.stars()) {
      if (s.designation == z.designation || (s.designation.empty() && s.name == z.designation)) {
        b = &s;
        break;
      }
    }
    ASSERT_NE(b, nullptr);
    // The built-in star is that one, by its Hipparcos number, and holds
    // the bright-star file's values.
    const StarRecord* built = catalogue.find(z.designation);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->hip, z.hip);
    EXPECT_NEAR(built->parallaxMas, b->parallaxMas, 0.0005);
    EXPECT_NEAR(built->radialVelocityKmS, b->radialVelocityKmS, 0.051);  // kept to 0.1 km/s
    if (std::fabs(z.parallaxMas - b->parallaxMas) > 1 ||
        std::fabs(z.pmRaMasPerYear - b->pmRaMasPerYear) > 2 ||
        std::fabs(z.pmDecMasPerYear - b->pmDecMasPerYear) > 2 ||
        std::fabs(z.magnitude - b->magnitude) > 0.1) {
      differ.insert(z.designation);
    }
  }
  EXPECT_EQ(differ, kDiffer);
}

// The units of the zone-file fields, against the Hipparcos new reduction
// (F. van Leeuwen, Astron. Astrophys. 474, 653, 2007; parallax in mas,
// motions in mas/yr) and V of the Hipparcos catalogue (ESA SP-1200, 1997).
TEST(BuiltInCatalogue, TheZoneFieldsHaveTheirUnits) {
  struct Published {
    int hip;
    double parallaxMas, pmRaMasPerYear, pmDecMasPerYear, magnitude;
  };
  const Published kPublished[] = {
      {21421, 48.94, 63.45, -188.94, 0.87},   // Aldebaran
      {25428, 24.36, 22.76, -173.58, 1.65},   // Elnath
      {37826, 96.54, -626.55, -45.80, 1.16},  // Pollux
      {49669, 41.13, -248.73, 5.59, 1.36},    // Regulus
      {65474, 13.06, -42.35, -30.67, 0.98},   // Spica
      {80763, 5.89, -12.11, -23.30, 1.06},    // Antares
  };
  std::vector<ZoneValues> rows = zoneValues();
  for (const Published& p : kPublished) {
    SCOPED_TRACE(p.hip);
    auto z =
        std::find_if(rows.begin(), rows.end(), [&](const ZoneValues& r) { return r.hip == p.hip; });
    ASSERT_NE(z, rows.end());
    EXPECT_NEAR(z->parallaxMas, p.parallaxMas, 0.01);
    EXPECT_NEAR(z->pmRaMasPerYear, p.pmRaMasPerYear, 0.01);
    EXPECT_NEAR(z->pmDecMasPerYear, p.pmDecMasPerYear, 0.01);
    EXPECT_NEAR(z->magnitude, p.magnitude, 0.05);
  }
  // Stars of the zone files alone keep their parallaxes in the built-in
  // catalogue (the Hipparcos values: HIP 84903 5.93 mas, HIP 95477 12.95).
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  for (const auto& [typed, parallax] : {std::pair{"HIP 84903", 5.93}, {"HIP 95477", 12.95}}) {
    const StarRecord* s = catalogue.find(typed);
    ASSERT_NE(s, nullptr) << typed;
    EXPECT_NEAR(s->parallaxMas, parallax, 0.005) << typed;
  }
  // No star of the catalogue is nearer than the nearest star of the band
  // (Wolf 359, 415 mas, is fainter than V 10.5).
  double largest = 0;
  for (const StarRecord& s : catalogue.stars()) largest = std::max(largest, s.parallaxMas);
  EXPECT_GT(largest, 50);
  EXPECT_LT(largest, 415);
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

// What the catalogue knows of a star beyond its place, against published
// values: B-V (Johnson, Bright Star Catalogue 5th ed., Hoffleit & Warren
// 1991) and the spectral class; the GCVS range (Samus et al. 2017; an
// amplitude, Nashira's 0.03, is added to the maximum); the WDS measure of
// HIP 84888 (Mason et al., the Washington Double Star catalogue).
TEST(BuiltInCatalogue, KnowsSpectraColoursVariablesAndPairs) {
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  struct Colour {
    const char* star;
    double bMinusV;
    char spectralClass;
  };
  for (const Colour& c :
       {Colour{"Aldebaran", 1.54, 'K'}, Colour{"Regulus", -0.11, 'B'}, Colour{"Spica", -0.23, 'B'},
        Colour{"Pollux", 1.00, 'K'}, Colour{"Elnath", -0.13, 'B'}, Colour{"Antares", 1.83, 'M'}}) {
    const StarRecord* s = catalogue.find(c.star);
    ASSERT_NE(s, nullptr) << c.star;
    ASSERT_TRUE(s->bMinusV.has_value()) << c.star;
    EXPECT_NEAR(*s->bMinusV, c.bMinusV, 0.04) << c.star;  // the file's steps are 1/32 mag
    ASSERT_FALSE(s->spectralType.empty()) << c.star;
    EXPECT_EQ(s->spectralType[0], c.spectralClass) << c.star;
  }
  struct Range {
    const char* star;
    const char* type;
    double brightest, faintest;
  };
  for (const Range& r : {Range{"Antares", "LC", 0.88, 1.16}, Range{"HIP 87072", "DCEP", 4.20, 4.90},
                         Range{"Nashira", "ACV:", 3.20, 3.23}}) {
    const StarRecord* s = catalogue.find(r.star);
    ASSERT_NE(s, nullptr) << r.star;
    EXPECT_EQ(s->variableType, r.type) << r.star;
    ASSERT_TRUE(s->variableMaxMag && s->variableMinMag) << r.star;
    EXPECT_NEAR(*s->variableMaxMag, r.brightest, 1e-9) << r.star;
    EXPECT_NEAR(*s->variableMinMag, r.faintest, 1e-9) << r.star;
  }
  const StarRecord* pair = catalogue.find("HIP 84888");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->component, "A");
  EXPECT_EQ(pair->wds, "17209-2721");
  EXPECT_EQ(pair->discoverer, "β 127");
  EXPECT_EQ(pair->wdsYear, 2015);
  EXPECT_EQ(pair->wdsThetaDeg, 91);
  EXPECT_EQ(pair->wdsRhoArcsec, 5.4);
  // The discoverer code finds the pair too.
  EXPECT_EQ(catalogue.find("β 127"), pair);
  // Stars without a measure have none.
  const StarRecord* faint = nullptr;
  for (const StarRecord& s : catalogue.stars()) {
    if (s.hip == 0) faint = &s;
  }
  ASSERT_NE(faint, nullptr);
  EXPECT_TRUE(faint->wds.empty() && !faint->wdsRhoArcsec && !faint->variableMaxMag);
  EXPECT_TRUE(faint->bMinusV.has_value());  // the faint stars' records carry B-V as well
}

// Bayer and Flamsteed designations and common names: ψ Sgr is 42 Sgr and
// HIP 94643, however typed; a number two components share means A.
TEST(BuiltInCatalogue, FindsAStarByItsDesignationsAndCommonNames) {
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  const StarRecord* psi = catalogue.find("HIP 94643");
  ASSERT_NE(psi, nullptr);
  EXPECT_EQ(psi->designation, "psSgr");
  EXPECT_EQ(psi->flamsteed, "42 Sgr");
  EXPECT_EQ(bayerText(psi->designation), "psi Sgr");
  EXPECT_EQ(greekText(psi->designation), "ψ Sgr");
  for (const char* typed : {"psi Sgr", "PSI SGR", "ψ Sgr", "ψSgr", "42 Sgr", "42sgr", "psSgr"}) {
    EXPECT_EQ(catalogue.find(typed), psi) << typed;
  }
  const StarRecord* algedi = catalogue.find("alpha-1 Cap");
  ASSERT_NE(algedi, nullptr);
  EXPECT_EQ(greekText(algedi->designation), "α¹ Cap");
  for (const char* typed : {"alf1 Cap", "α1 Cap", "al-1Cap", "5 Cap"}) {
    EXPECT_EQ(catalogue.find(typed), algedi) << typed;
  }
  // HIP 15552: A (V 7.55) and B (V 9.9) share the number.
  const StarRecord* a = catalogue.find("HIP 15552");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->component, "A");
  EXPECT_NEAR(a->magnitude, 7.55, 0.03);
  const StarRecord* b = catalogue.find("HIP 15552 B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->component, "B");
  EXPECT_NEAR(b->magnitude, 9.9, 0.03);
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

// A record edited inside the file is refused: by the checksum of the
// payload (the header's, which zlib's CRC-32 computes alike), and, with the
// checksum made to match, by the bounds no star passes.
TEST(BuiltInCatalogue, AnEditedRecordIsRefused) {
  const std::string bytes = testing::readText(builtInCataloguePath());
  constexpr std::size_t kHeader = 32, kStar = 34;
  auto u32At = [&](const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
      v |= std::uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
    return v;
  };
  auto payloadCrc = [](const std::string& b) {
    return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(b.data() + kHeader),
                                            static_cast<uInt>(b.size() - kHeader)));
  };
  ASSERT_EQ(u32At(bytes, 28), payloadCrc(bytes));
  const StarCatalogue& catalogue = StarCatalogue::builtIn();
  const StarRecord* antares = catalogue.find("Antares");
  ASSERT_NE(antares, nullptr);
  std::size_t record =
      kHeader + kStar * static_cast<std::size_t>(antares - catalogue.stars().data());
  struct Edit {
    const char* what;
    std::size_t at;       // within the record
    std::size_t size;     // bytes
    std::uint64_t value;  // little-endian
    bool outOfBounds;     // refused even with a matching checksum
  };
  const Edit kEdits[] = {
      {"magnitude -32.768", 28, 2, 0x8000, true},
      {"parallax 2147 arcsec", 24, 4, 0x7FFFFFFF, true},
      {"negative parallax", 24, 4, 0x80000000, true},
      {"proper motion 2147 arcsec/yr", 16, 4, 0x7FFFFFFF, true},
      {"magnitude 10.6", 28, 2, 10600, true},
      {"declination moved", 8, 8, std::bit_cast<std::uint64_t>(-26.93), false},
  };
  for (const Edit& e : kEdits) {
    SCOPED_TRACE(e.what);
    std::string edited = bytes;
    for (std::size_t i = 0; i < e.size; ++i)
      edited[record + e.at + i] = static_cast<char>(e.value >> (8 * i));
    try {
      StarCatalogue::decode(edited);
      ADD_FAILURE() << "accepted";
    } catch (const EphemerisError& error) {
      EXPECT_NE(std::string(error.what()).find("soma de verificação"), std::string::npos)
          << error.what();
    }
    std::uint32_t crc = payloadCrc(edited);
    for (std::size_t i = 0; i < 4; ++i) edited[28 + i] = static_cast<char>(crc >> (8 * i));
    if (e.outOfBounds) {
      EXPECT_THROW(StarCatalogue::decode(edited), EphemerisError);
    } else {
      EXPECT_EQ(StarCatalogue::decode(edited).stars().size(), catalogue.stars().size());
    }
  }
}

// A data file that is there but cannot be read says why, and is never
// taken for a missing one: a folder, no file, and no descriptor left (the
// child process keeps none free).
TEST(BuiltInCatalogue, AnUnreadableDataFileSaysWhy) {
  testing::ScratchFolder scratch("data-file");
  const std::string folder = scratch.path();
  const std::string path = builtInCataloguePath();
  const auto message = [](const std::string& file) {
    try {
      readDataFile(file, "catálogo de estrelas");
    } catch (const EphemerisError& error) {
      return std::string(error.what());
    }
    return std::string("read");
  };
  EXPECT_EQ(message(folder), "catálogo de estrelas " + folder + " ilegível: é uma pasta");
  EXPECT_EQ(message(folder + "/nada.bin"),
            "catálogo de estrelas " + folder + "/nada.bin ilegível: arquivo ou pasta não existe");
  EXPECT_EQ(readDataFile(path, "catálogo de estrelas"), testing::readText(path));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int lowestFree = ::dup(0);
    const rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::close(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &none);
    ::_exit(message(path) == "catálogo de estrelas " + path + " ilegível: arquivos abertos demais"
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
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
