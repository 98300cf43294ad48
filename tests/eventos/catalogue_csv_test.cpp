/*
 * Feeds readCatalogueCsv text held in memory and checks the star records it returns or the message
 * of the companion::Failure it throws, then checks how candidateStars thins a large list. The
 * first three tests go through read, which parses a string, or failureOf, which turns the thrown
 * message into a value that a table of cases can compare. The endless-input test bypasses both and
 * hands the reader its own stream buffers, because there the amount pulled from the stream matters
 * as much as the message.
 */
#include "eventos/catalogue_csv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "companion/cli.hpp"
#include "eventos/eventos_run.hpp"

namespace ocultacoes::eventos {
namespace {

// "cat.csv" is only a label, no file is opened; the reader puts it at the head of its messages, so
// the expected texts below depend on it.
std::vector<ephemeris::StarRecord> read(const std::string& text) {
  std::istringstream in(text);
  return readCatalogueCsv(in, "cat.csv");
}

// Catches companion::Failure alone, so another exception type escapes and fails the test. "no
// failure" cannot match an expected message, as those begin with "cat.csv", so a bad text that is
// accepted shows up as a mismatch.
std::string failureOf(const std::string& text) {
  try {
    read(text);
  } catch (const companion::Failure& f) {
    return f.what();
  }
  return "no failure";
}

TEST(CatalogueCsv, ReadsSexagesimalAndDecimalPlacesInAnyColumnOrder) {
  std::vector<ephemeris::StarRecord> stars = read(
      "\xEF\xBB\xBF# comment\r\n"
      "nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude\r\n"
      "Regulus,10:08:22.31099,+11:58:01.9516,-248.73,5.59,41.13,5.9,1.40\r\n"
      "\r\n"
      "\"HIP 1, a star\",152.0929625,-11.5,,,,,6.1\n");
  ASSERT_EQ(stars.size(), 2u);
  EXPECT_EQ(stars[0].name, "Regulus");
  // Right ascension with colons is in hours, 15 degrees each: 10 + 8/60 + 22.31099/3600 =
  // 10.1395308 h, or 152.0929625 degrees. The plain decimal in the second row is already in
  // degrees and is not multiplied.
  EXPECT_NEAR(stars[0].raDeg, (10 + 8 / 60.0 + 22.31099 / 3600) * 15, 1e-12);
  EXPECT_NEAR(stars[0].decDeg, 11 + 58 / 60.0 + 1.9516 / 3600, 1e-12);
  EXPECT_DOUBLE_EQ(stars[0].pmRaMasPerYear, -248.73);
  EXPECT_DOUBLE_EQ(stars[0].pmDecMasPerYear, 5.59);
  EXPECT_DOUBLE_EQ(stars[0].parallaxMas, 41.13);
  EXPECT_DOUBLE_EQ(stars[0].radialVelocityKmS, 5.9);
  EXPECT_DOUBLE_EQ(stars[0].magnitude, 1.4);
  EXPECT_EQ(stars[1].name, "HIP 1, a star");
  EXPECT_DOUBLE_EQ(stars[1].raDeg, 152.0929625);
  EXPECT_DOUBLE_EQ(stars[1].decDeg, -11.5);
  // An empty parallax reads as 0, whereas an empty magnitude is refused in the table of bad lines.
  EXPECT_DOUBLE_EQ(stars[1].parallaxMas, 0);

  // Header names match whatever their case, and the unknown column "extra" is passed over. Blanks
  // separate sexagesimal parts too, and the sign covers the whole value: -20 30 0 is -(20 + 30/60)
  // = -20.5, not -19.5.
  std::vector<ephemeris::StarRecord> reordered =
      read("Magnitude,DEC,nome,AR,extra\n2.5,-20 30 0,Alpha,12 00 00,x\n");
  ASSERT_EQ(reordered.size(), 1u);
  EXPECT_DOUBLE_EQ(reordered[0].raDeg, 180);
  EXPECT_DOUBLE_EQ(reordered[0].decDeg, -20.5);
  EXPECT_DOUBLE_EQ(reordered[0].magnitude, 2.5);
}

// As the sites table is read: CR-only line ends, ';' with decimal commas,
// English header names.
TEST(CatalogueCsv, ReadsSpreadsheetExportsAndEnglishNames) {
  std::vector<ephemeris::StarRecord> semicolons = read(
      "Nome;AR;Dec;Paralaxe;Magnitude\rRegulus;152,0929625;11,967;41,13;1,40\rSpica;201,3;-11,16;;"
      "0,97\r");
  ASSERT_EQ(semicolons.size(), 2u);
  EXPECT_DOUBLE_EQ(semicolons[0].raDeg, 152.0929625);
  EXPECT_DOUBLE_EQ(semicolons[0].decDeg, 11.967);
  EXPECT_DOUBLE_EQ(semicolons[0].parallaxMas, 41.13);
  EXPECT_DOUBLE_EQ(semicolons[0].magnitude, 1.4);
  EXPECT_EQ(semicolons[1].line, 3u);
  EXPECT_DOUBLE_EQ(semicolons[1].magnitude, 0.97);
  std::vector<ephemeris::StarRecord> english =
      read("name,ra,dec,pmra,pmdec,plx,rv,vmag\nRegulus,152.09,11.97,-248.73,5.59,41.13,5.9,1.4\n");
  ASSERT_EQ(english.size(), 1u);
  EXPECT_DOUBLE_EQ(english[0].pmRaMasPerYear, -248.73);
  EXPECT_DOUBLE_EQ(english[0].radialVelocityKmS, 5.9);
}

TEST(CatalogueCsv, BadLinesStopTheReadingWithTheirLineNumber) {
  const std::string header = "nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude\n";
  const std::string good = "Regulus,10:08:22.3,+11:58:01.9,-248.73,5.59,41.13,5.9,1.4\n";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "cat.csv: catálogo vazio (falta o cabeçalho)"},
      {header, "cat.csv: catálogo sem estrelas"},
      {"nome,ar,magnitude\n" + good, "cat.csv:1: falta a coluna \"dec\" no cabeçalho"},
      {"nome,ar,ar,dec,magnitude\n", "cat.csv:1: coluna repetida no cabeçalho: ar"},
      {header + good + "Spica,13:25:11.6,-11:09:40.8,-42.35\n",
       "cat.csv:3: esperados 8 campos, encontrados 4"},
      {header + "Spica,25:00:00,-11,0,0,0,0,1\n", "cat.csv:2: ascensão reta inválida"},
      {header + "Spica,360,-11,0,0,0,0,1\n", "cat.csv:2: ascensão reta inválida"},
      {header + "Spica,13:25:11 E,-11,0,0,0,0,1\n", "cat.csv:2: ascensão reta inválida"},
      {header + "Spica,201.3,-91,0,0,0,0,1\n", "cat.csv:2: declinação inválida"},
      {header + "Spica,201.3,11 S,0,0,0,0,1\n", "cat.csv:2: declinação inválida"},
      {header + "Spica,201.3,-11,abc,0,0,0,1\n",
       "cat.csv:2: valor inválido de movimento próprio em AR"},
      {header + "Spica,201.3,-11,0,0,nan,0,1\n", "cat.csv:2: valor inválido de paralaxe (mas)"},
      {header + "Spica,201.3,-11,0,0,-2,0,1\n", "cat.csv:2: paralaxe negativa"},
      {header + "Spica,201.3,-11,0,0,0,0,\n", "cat.csv:2: valor inválido de magnitude"},
      {header + ",201.3,-11,0,0,0,0,1\n", "cat.csv:2: nome vazio"},
      {header + good + "\"Bad\xff\xfe\",201.3,-11,0,0,0,0,1\n",
       "cat.csv:3: nome não é UTF-8 válido"},
      {header + "\"A\xc3" + std::string(200, '\x80') + "\",201.3,-11,0,0,0,0,1\n",
       "cat.csv:2: nome não é UTF-8 válido"},
      {header + "\"Spica,201.3,-11,0,0,0,0,1\n", "cat.csv:2: aspas não fechadas"},
      {header + "Spica,201.3,-11,0,0,5000,0,1\n", "cat.csv:2: paralaxe de 5000 mas"},
      {header + "Spica,201.3,-11,0,0,0,-9000,1\n", "cat.csv:2: velocidade radial de -9000 km/s"},
      {header + "Spica,201.3,-11,30000,0,0,0,1\n", "cat.csv:2: movimento próprio de 30000 mas/ano"},
      {header + std::string(70000, 'x') + ",201.3,-11,0,0,0,0,1\n",
       "cat.csv:2: registro longo demais"},
      {header + "# a comment\n\n" + "Spica,201.3,-11,0,0,0,0,1e2\n",
       "cat.csv:4: valor inválido de magnitude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // rfind with position 0 tests the start of the string only, giving 0 for a matching prefix and
    // npos otherwise.
    EXPECT_EQ(failureOf(c.text).rfind(c.message, 0), 0u) << failureOf(c.text);
  }
}

/// Zeros without end (as /dev/zero gives them), counting what was read.
class ZeroBuffer : public std::streambuf {
 public:
  // Counts whole blocks as they are handed out, so it is an upper bound on the bytes the reader
  // consumed.
  std::size_t served = 0;

 protected:
  // Runs when the get area is used up: exposes the same block again and returns its first
  // character, 0, without consuming it.
  int_type underflow() override {
    if (served > (1u << 30)) return traits_type::eof();  // a test that failed stops here
    served += zeros_.size();
    setg(zeros_.data(), zeros_.data(), zeros_.data() + zeros_.size());
    return 0;
  }

 private:
  // The get area points into this 64 KiB block, so it has to live as long as the buffer does.
  std::string zeros_ = std::string(1 << 16, '\0');
};

// A header past the record limit cannot become one: the reading stops
// there, whatever follows; a later line without end stops at a bound.
TEST(CatalogueCsv, AnEndlessInputIsRefusedWithoutReadingItAll) {
  ZeroBuffer zeros;
  std::istream in(&zeros);
  try {
    readCatalogueCsv(in, "/dev/zero");
    FAIL() << "read an endless catalogue";
  } catch (const companion::Failure& f) {
    EXPECT_EQ(std::string(f.what()), "/dev/zero:1: registro longo demais (mais de 64 KiB)");
  }
  // 1 MiB is 16 blocks, so the reader may have drawn at most 15 before giving up on the header.
  EXPECT_LT(zeros.served, 1u << 20);

  struct HeaderThenZeros : ZeroBuffer {
    std::string header = "nome,ar,dec,magnitude\n";
    bool sent = false;
    int_type underflow() override {
      if (sent) return ZeroBuffer::underflow();
      sent = true;
      setg(header.data(), header.data(), header.data() + header.size());
      // Has to equal the first character of header, since underflow returns the character the get
      // area now starts with.
      return 'n';
    }
  } tail;
  std::istream after(&tail);
  try {
    readCatalogueCsv(after, "cat.csv");
    FAIL() << "read an endless catalogue";
  } catch (const companion::Failure& f) {
    EXPECT_EQ(std::string(f.what()),
              "cat.csv:2: registro sem fim de linha em mais de 64 MiB; a leitura parou");
  }
  // Leaves 16 MiB of slack above the 64 MiB bound named in the message; the header's own bytes are
  // not counted in served.
  EXPECT_LT(tail.served, 80u << 20);
}

// One entry for each place, the first name kept, in one pass: a user
// catalogue of 200,000 entries on the ecliptic, every place listed twice,
// the faint ones left out (their twins then kept); -0 is the place 0.
TEST(CandidateStars, EachPlaceOnceWhateverTheCatalogueSize) {
  // A point of the ecliptic at right ascension ra has declination atan(sin(ra) * tan(obliquity)),
  // which the loop below uses.
  const double tanObliquity = std::tan(23.4392911 * 3.14159265358979 / 180);
  std::vector<ephemeris::StarRecord> catalogue;
  auto star = [](std::string name, double ra, double dec, double magnitude) {
    ephemeris::StarRecord s{};
    s.name = std::move(name);
    s.raDeg = ra;
    s.decDeg = dec;
    s.magnitude = magnitude;
    return s;
  };
  catalogue.push_back(star("Z0", 0.0, 0.0, 8));
  // -0.0 equals 0.0 but has other bits, so a key made from the raw bits would wrongly keep Z1 as a
  // second place.
  catalogue.push_back(star("Z1", -0.0, -0.0, 8));
  for (int i = 1; i < 100000; ++i) {
    double ra = 360.0 * i / 100000;
    double dec =
        std::atan(std::sin(ra * 3.14159265358979 / 180) * tanObliquity) * 180 / 3.14159265358979;
    catalogue.push_back(star("A" + std::to_string(i), ra, dec, i % 5 == 0 ? 12 : 8));
  }
  for (int i = 1; i < 100000; ++i) {
    // Z0 and Z1 take indexes 0 and 1, so A<i> sits at i + 1. The twin is a copy, because push_back
    // may move the vector's storage and leave a reference dangling.
    ephemeris::StarRecord twin = catalogue[static_cast<std::size_t>(i + 1)];
    twin.name = "B" + std::to_string(i);
    twin.magnitude = 8;
    catalogue.push_back(twin);
  }
  // The magnitude limit has to act before places are merged: if A5 at magnitude 12 claimed its
  // place first, B5 at magnitude 8 would be lost with it.
  std::vector<ephemeris::StarRecord> kept = candidateStars(catalogue, 10);
  // One entry for place 0 and 99,999 for the others.
  ASSERT_EQ(kept.size(), 100000u);
  std::size_t twins = 0;
  for (const ephemeris::StarRecord& s : kept) {
    twins += s.name[0] == 'B' ? 1 : 0;
  }
  EXPECT_EQ(twins, 19999u);  // i = 5, 10, ... 99995
  EXPECT_EQ(kept[0].name, "Z0");
  EXPECT_EQ(kept[1].name, "A1");
}

}  // namespace
}  // namespace ocultacoes::eventos
