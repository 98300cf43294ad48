// The star catalogue reader: lines, names, Bayer forms and the names
// offered for one that is not there.

#include <gtest/gtest.h>

#include <sstream>

#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/star_catalogue.hpp"

namespace ocultacoes::ephemeris {
namespace {

// Lines of the catalogue's own form (the first five as the package has them).
constexpr const char* kCatalogue =
    "# comment line\n"
    "Regulus    ,alLeo,ICRS,10,08,22.31099,+11,58,01.9516,-248.73,5.59,5.9,41.13,1.4, 12, 2149\n"
    "Antares    ,alSco,ICRS,16,29,24.45970,-26,25,55.2094,-12.11,-23.3,-3.5,5.89,0.91,-26,11359\n"
    "Elnath       ,beTau,ICRS,05,26,17.51312,+28,36,26.8262,22.76,-173.58,9.2,24.36,1.65, 28,  "
    "795\n"
    "Alcyone      ,etTau,ICRS,03,47,29.07655,+24,06,18.4883,19.34,-43.67,5.4,8.09,2.87, 23,  "
    "541\r\n"
    "\n"
    "Apex         ,Apex,1950,18,03,50.2, 30,00,16.8,  0.000,   0.00,-16.5,0.0000,999.99,  0,    0\n"
    "Mira        ,omiCet,ICRS,02,19,20.79210,-02,58,39.4956,9.33,-237.36,63.5,10.91,6.53,-03,  "
    "353\n"
    "Broken,xxTau,ICRS,03,47\n"
    "Regor ,ga-2Vel,ICRS,08,09,31.95013,-47,20,11.7108,-5.93,9.9,35,2.92,1.83, 0, 0\n"
    "Capulus      ,NGC869,ICRS,02,19,00.0,+57,07,42,-0.41,-1.03,-39.82,0,3.7,0, 0 # NGC 869\n"
    "Wrong,abc,ICRS,25,00,00,+10,00,00,0,0,0,0,1.0\n"
    "Zero,,ICRS,00,00,00,-00,30,00,0,0,0,0,nan\n"
    "Half,,ICRS,00,00,00,-00,30,00,0,0,0,0,1.5x\n"
    "Southern,,ICRS,00,00,00,-00,30,00,0,0,0,0,2\n";

// Parses the text above in memory, so these tests need no installed file. Each call returns a
// catalogue of its own. The pointers that find() gives lead into that catalogue's stars, so a test
// keeps it in a local variable for as long as it uses them.
StarCatalogue sample() {
  std::istringstream in(kCatalogue);
  return StarCatalogue::read(in);
}

TEST(StarCatalogue, ReadsStarsAndReportsBadLinesByNumber) {
  StarCatalogue c = sample();
  // Fifteen lines in the text, less the comment, the blank one and the five refused ones, leave
  // eight. The assertion is fatal because the lines below index into the stars.
  ASSERT_EQ(c.stars().size(), 8u);
  const StarRecord& regulus = c.stars()[0];
  EXPECT_EQ(regulus.name, "Regulus");
  EXPECT_EQ(regulus.designation, "alLeo");
  EXPECT_EQ(regulus.line, 2u);
  // Right ascension is written in hours and kept in degrees: 10 h 08 min 22.31099 s is 10.13953 h,
  // times 15 gives about 152.093 degrees.
  EXPECT_NEAR(regulus.raDeg, (10 + 8 / 60.0 + 22.31099 / 3600) * 15, 1e-12);
  EXPECT_NEAR(regulus.decDeg, 11 + 58 / 60.0 + 1.9516 / 3600, 1e-12);
  EXPECT_DOUBLE_EQ(regulus.pmRaMasPerYear, -248.73);
  EXPECT_DOUBLE_EQ(regulus.pmDecMasPerYear, 5.59);
  EXPECT_DOUBLE_EQ(regulus.radialVelocityKmS, 5.9);
  EXPECT_DOUBLE_EQ(regulus.parallaxMas, 41.13);
  EXPECT_DOUBLE_EQ(regulus.magnitude, 1.4);
  // Minutes and seconds must add to the size of a negative declination: -26 25 55 is about -26.43.
  // Added with a plus sign they would give about -25.57, and this check would fail.
  EXPECT_LT(c.stars()[1].decDeg, -26);
  // "-02" and "-00": the sign of the degrees holds for minutes and seconds.
  EXPECT_NEAR(c.find("Mira")->decDeg, -(2 + 58 / 60.0 + 39.4956 / 3600), 1e-12);
  // Here the degrees are zero, so the minus sign has to come from the text of the field. The
  // number alone would lose it and give +0.5.
  EXPECT_NEAR(c.find("Southern")->decDeg, -0.5, 1e-12);
  EXPECT_EQ(c.find("Capulus")->magnitude, 3.7);  // a comment after the fields

  struct Expected {
    std::size_t line;
    const char* error;
  };
  std::vector<Expected> expected{{7, "equinócio 1950 não suportado"},
                                 {9, "campos de menos (5, esperados 14 ou mais)"},
                                 {12, "coordenadas fora dos limites"},
                                 {13, "magnitude não é um número: \"nan\""},
                                 {14, "magnitude não é um número: \"1.5x\""}};
  // Fatal, since the loop below uses the same index in both lists.
  ASSERT_EQ(c.badLines().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(c.badLines()[i].line, expected[i].line);
    EXPECT_EQ(c.badLines()[i].error, expected[i].error);
  }
}

TEST(StarCatalogue, FindsNamesAndBayerFormsWithoutRegardToCase) {
  StarCatalogue c = sample();
  struct Case {
    const char* typed;
    const char* found;
  };
  // The letter may be the catalogue's two-letter code, a three-letter one or the full name, with
  // or without a space before the constellation. It has to match as a whole: "eta Tau" is Alcyone
  // (etTau), though "beta Tau", which ends in the same text, is Elnath (beTau).
  for (const Case& k : std::vector<Case>{{"Regulus", "Regulus"},
                                         {"REGULUS", "Regulus"},
                                         {"  regulus ", "Regulus"},
                                         {"alLeo", "Regulus"},
                                         {"alf Leo", "Regulus"},
                                         {"Alpha Leo", "Regulus"},
                                         {"al leo", "Regulus"},
                                         {"eta Tau", "Alcyone"},
                                         {"bet Tau", "Elnath"},
                                         {"beta tau", "Elnath"},
                                         {"omicron Cet", "Mira"},
                                         {"omi Cet", "Mira"},
                                         {"gamma-2 Vel", "Regor"},
                                         {"ga-2Vel", "Regor"}}) {
    const StarRecord* s = c.find(k.typed);
    ASSERT_NE(s, nullptr) << k.typed;
    EXPECT_EQ(s->name, k.found) << k.typed;
  }
  EXPECT_EQ(c.find("Betelgeuse"), nullptr);
  EXPECT_EQ(c.find(""), nullptr);
  // Letter and constellation must belong to the same star: the sample has an eta in Taurus and an
  // alpha in Leo, but no eta in Leo.
  EXPECT_EQ(c.find("eta Leo"), nullptr);
}

TEST(StarCatalogue, OffersTheClosestNamesForAnUnknownOne) {
  StarCatalogue c = sample();
  std::vector<std::string> names = c.closestNames("Regulsu", 3);
  // The list is filled up to the number asked for, even when only one name is really close, with
  // the best match first.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Regulus");
  EXPECT_EQ(c.closestNames("alcyon", 1), std::vector<std::string>{"Alcyone"});
  EXPECT_EQ(c.closestNames("Antar", 1), std::vector<std::string>{"Antares"});
}

TEST(StarCatalogue, WritesBayerFormsAndDisplayNames) {
  EXPECT_EQ(bayerText("alLeo"), "alpha Leo");
  EXPECT_EQ(bayerText("etTau"), "eta Tau");
  EXPECT_EQ(bayerText("omiCet"), "omicron Cet");
  EXPECT_EQ(bayerText("ga-2Vel"), "gamma-2 Vel");
  // With no Greek letter code at the start, the text comes back unchanged.
  EXPECT_EQ(bayerText("NGC869"), "NGC869");
  EXPECT_EQ(bayerText("Apex"), "Apex");
  StarCatalogue c = sample();
  EXPECT_EQ(displayName(*c.find("Elnath")), "Elnath (beta Tau)");
  // NGC869 is no Bayer form, so it is not added in brackets as Elnath's is.
  EXPECT_EQ(displayName(*c.find("Capulus")), "Capulus");
  StarRecord typed;
  // Only the name is set; a record without a designation shows the name alone.
  typed.name = "HIP 49669";
  EXPECT_EQ(displayName(typed), "HIP 49669");
}

// A Bayer or Flamsteed designation typed with the constellation's Latin
// genitive (as the IAU lists them, typed here from its list), any case,
// the Greek letter spelled or written: the bright stars the package's
// catalogue names, the zodiacal ones of the built-in catalogue.
TEST(StarCatalogue, FindsADesignationWrittenWithTheGenitive) {
  StarCatalogue bright = StarCatalogue::readFile(OCULTACOES_EPHE_DIR "/sefstars.txt");
  struct Case {
    const char* typed;
    const char* name;
  };
  // Covers genitives of two words, a letter outside ASCII in capitals (Ö) as well as its plain
  // spelling, and the Greek letter itself.
  for (const Case& c :
       {Case{"alpha Canis Majoris", "Sirius"}, Case{"ALPHA BOÖTIS", "Arcturus"},
        Case{"alf Bootis", "Arcturus"}, Case{"α Piscis Austrini", "Fomalhaut"},
        Case{"alpha Ursae Minoris", "Polaris"}, Case{"alpha Coronae Borealis", "Alphecca"},
        Case{"sigma Octantis", "Polaris Australis"}, Case{"gamma Crucis", "Gacrux"},
        Case{"alpha Carinae", "Canopus"}}) {
    const StarRecord* s = bright.find(c.typed);
    ASSERT_NE(s, nullptr) << c.typed;
    EXPECT_EQ(s->name, c.name) << c.typed;
  }
  const StarCatalogue& zodiac = StarCatalogue::builtIn();
  const StarRecord* psi = zodiac.find("psi Sgr");
  ASSERT_NE(psi, nullptr);
  for (const char* typed : {"psi Sagittarii", "PSI SAGITTARII", "ψ Sagittarii", "42 Sagittarii",
                            "42 sagittarii", "Psi  Sagittarii"}) {
    // Compares addresses: every spelling must lead to the very record that the abbreviated form
    // found, not merely to one with equal values.
    EXPECT_EQ(zodiac.find(typed), psi) << typed;
  }
  const StarRecord* algedi = zodiac.find("alpha-1 Cap");
  ASSERT_NE(algedi, nullptr);
  for (const char* typed : {"alpha1 Capricorni", "α¹ Capricorni", "α¹ Cap", "5 Capricorni"}) {
    // The index of the letter may be a plain digit or a superscript, with or without the hyphen; 5
    // is the star's Flamsteed number.
    EXPECT_EQ(zodiac.find(typed), algedi) << typed;
  }
  // A component letter after the designation or the name; a star listed
  // without components is its system's A.
  const StarRecord* zetaB = zodiac.find("zeta Psc B");
  ASSERT_NE(zetaB, nullptr);
  EXPECT_EQ(zetaB->component, "B");
  EXPECT_EQ(zodiac.find("zeta Piscium B"), zetaB);
  EXPECT_EQ(zodiac.find("ζ Piscium b"), zetaB);
  EXPECT_EQ(zodiac.find("alpha-1 Capricorni A"), algedi);
  EXPECT_EQ(zodiac.find("Algedi A"), algedi);
  EXPECT_EQ(zodiac.find("alpha Scorpii A"), zodiac.find("Antares"));
  // Only A may stand for a star listed without components. Any other letter finds nothing, rather
  // than falling back to the star itself.
  EXPECT_EQ(zodiac.find("alpha Scorpii B"), nullptr);
  EXPECT_EQ(zodiac.find("delta Cancri"), zodiac.find("delta Cnc"));
  EXPECT_EQ(zodiac.find("alpha Leonis"), zodiac.find("Regulus"));
  // A misspelt genitive, or a genitive alone, finds nothing.
  for (const char* typed : {"psi Sagitarii", "Sagittarii", "psi Sagittarius"}) {
    // find() takes no near matches, unlike closestNames(), and the nominative "Sagittarius" does
    // not pass for the genitive.
    EXPECT_EQ(zodiac.find(typed), nullptr) << typed;
  }
}

// A designation that holds a genitive or a superscript digit itself is
// found as it is written, as every other designation is.
TEST(StarCatalogue, FindsADesignationThatHoldsAGenitiveOrASuperscript) {
  // The three lines have no name, so the designation is the only way to find them. Were a typed
  // text looked up only after its genitive is shortened or its superscript turned into a digit,
  // these would be missed.
  std::istringstream in(
      ",x Sagittarii,ICRS,19,00,00,-25,00,00,0,0,0,0,5.0\n"
      ",²,ICRS,19,10,00,-25,00,00,0,0,0,0,5.0\n"
      ",JG¹C8,ICRS,19,20,00,-25,00,00,0,0,0,0,5.0\n");
  StarCatalogue c = StarCatalogue::read(in);
  ASSERT_EQ(c.stars().size(), 3u);
  for (const StarRecord& star : c.stars()) {
    // The address must be that of the element in stars(), which shows that each designation leads
    // back to its own line.
    EXPECT_EQ(c.find(star.designation), &star) << star.designation;
  }
}

TEST(StarCatalogue, ReadsThePackagedCatalogueAndRefusesAMissingOne) {
  StarCatalogue c = StarCatalogue::readFile(OCULTACOES_EPHE_DIR "/sefstars.txt");
  // A lower bound, not an exact count, so the check does not depend on the precise size of the
  // installed file.
  EXPECT_GT(c.stars().size(), 1000u);
  for (const char* name : {"Regulus", "Antares", "Elnath", "Alcyone", "Spica", "Aldebaran"}) {
    EXPECT_NE(c.find(name), nullptr) << name;
  }
  EXPECT_LE(c.badLines().size(), 2u);
  try {
    StarCatalogue::readFile("/nonexistent/sefstars.txt");
    // Reached only if nothing was thrown; FAIL() then ends the test. An exception of another type
    // is not caught below, and fails the test as well.
    FAIL() << "no error";
  } catch (const EphemerisError& e) {
    // The message has to name the package that supplies the file.
    EXPECT_NE(std::string(e.what()).find("swe-basic-data"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ocultacoes::ephemeris
