/*
 * Loads star catalogues from a checksummed binary file or from comma-separated text, and answers
 * typed searches on them. The binary path runs from the file's location through the checksum and a
 * field reader to star records, kept once per process; the text path parses line by line and keeps
 * the bad lines beside the stars. A search folds the typed text and the catalogue's own into the
 * same blank-free lower-case keys, then tries names, aliases, numbers, J2000 names and
 * designations in turn. The last functions turn designations back into text for people.
 */
#include "ephemeris/star_catalogue.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "elements/text_fields.hpp"
#include "ephemeris/data_path.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/star_motion.hpp"

namespace ocultacoes::ephemeris {
namespace {

// The Greek letters in the catalogue's two- or three-letter abbreviations,
// with the other abbreviations and spellings users type.
struct Greek {
  // Compared with its case kept when a designation is taken apart, so it must be spelled as in
  // "alLeo" or "al-1Cap".
  const char* catalogue;
  const char* full;
  const char* common;  // the three-letter form of star atlases
  const char* letter;  // the small letter, UTF-8
};
constexpr std::array<Greek, 24> kGreek{{
    {"al", "alpha", "alf", "α"}, {"be", "beta", "bet", "β"},    {"ga", "gamma", "gam", "γ"},
    {"de", "delta", "del", "δ"}, {"ep", "epsilon", "eps", "ε"}, {"ze", "zeta", "zet", "ζ"},
    {"et", "eta", "eta", "η"},   {"th", "theta", "tet", "θ"},   {"io", "iota", "iot", "ι"},
    {"ka", "kappa", "kap", "κ"}, {"la", "lambda", "lam", "λ"},  {"mu", "mu", "mu", "μ"},
    {"nu", "nu", "nu", "ν"},     {"xi", "xi", "ksi", "ξ"},      {"omi", "omicron", "omi", "ο"},
    {"pi", "pi", "pi", "π"},     {"rh", "rho", "rho", "ρ"},     {"si", "sigma", "sig", "σ"},
    {"ta", "tau", "tau", "τ"},   {"up", "upsilon", "ups", "υ"}, {"ph", "phi", "phi", "φ"},
    {"ch", "chi", "chi", "χ"},   {"ps", "psi", "psi", "ψ"},     {"ome", "omega", "ome", "ω"},
}};

// The 88 constellations: the abbreviation the catalogues write and the
// Latin genitive of the name, as the International Astronomical Union
// lists them ("psi Sagittarii" is psi Sgr).
struct Constellation {
  const char* abbreviation;
  // Folded before each comparison, so capitals and the diaeresis may stay as they are written
  // here.
  const char* genitive;
};
constexpr std::array<Constellation, 88> kConstellations{{{"And", "Andromedae"},
                                                         {"Ant", "Antliae"},
                                                         {"Aps", "Apodis"},
                                                         {"Aqr", "Aquarii"},
                                                         {"Aql", "Aquilae"},
                                                         {"Ara", "Arae"},
                                                         {"Ari", "Arietis"},
                                                         {"Aur", "Aurigae"},
                                                         {"Boo", "Boötis"},
                                                         {"Cae", "Caeli"},
                                                         {"Cam", "Camelopardalis"},
                                                         {"Cnc", "Cancri"},
                                                         {"CVn", "Canum Venaticorum"},
                                                         {"CMa", "Canis Majoris"},
                                                         {"CMi", "Canis Minoris"},
                                                         {"Cap", "Capricorni"},
                                                         {"Car", "Carinae"},
                                                         {"Cas", "Cassiopeiae"},
                                                         {"Cen", "Centauri"},
                                                         {"Cep", "Cephei"},
                                                         {"Cet", "Ceti"},
                                                         {"Cha", "Chamaeleontis"},
                                                         {"Cir", "Circini"},
                                                         {"Col", "Columbae"},
                                                         {"Com", "Comae Berenices"},
                                                         {"CrA", "Coronae Australis"},
                                                         {"CrB", "Coronae Borealis"},
                                                         {"Crv", "Corvi"},
                                                         {"Crt", "Crateris"},
                                                         {"Cru", "Crucis"},
                                                         {"Cyg", "Cygni"},
                                                         {"Del", "Delphini"},
                                                         {"Dor", "Doradus"},
                                                         {"Dra", "Draconis"},
                                                         {"Equ", "Equulei"},
                                                         {"Eri", "Eridani"},
                                                         {"For", "Fornacis"},
                                                         {"Gem", "Geminorum"},
                                                         {"Gru", "Gruis"},
                                                         {"Her", "Herculis"},
                                                         {"Hor", "Horologii"},
                                                         {"Hya", "Hydrae"},
                                                         {"Hyi", "Hydri"},
                                                         {"Ind", "Indi"},
                                                         {"Lac", "Lacertae"},
                                                         {"Leo", "Leonis"},
                                                         {"LMi", "Leonis Minoris"},
                                                         {"Lep", "Leporis"},
                                                         {"Lib", "Librae"},
                                                         {"Lup", "Lupi"},
                                                         {"Lyn", "Lyncis"},
                                                         {"Lyr", "Lyrae"},
                                                         {"Men", "Mensae"},
                                                         {"Mic", "Microscopii"},
                                                         {"Mon", "Monocerotis"},
                                                         {"Mus", "Muscae"},
                                                         {"Nor", "Normae"},
                                                         {"Oct", "Octantis"},
                                                         {"Oph", "Ophiuchi"},
                                                         {"Ori", "Orionis"},
                                                         {"Pav", "Pavonis"},
                                                         {"Peg", "Pegasi"},
                                                         {"Per", "Persei"},
                                                         {"Phe", "Phoenicis"},
                                                         {"Pic", "Pictoris"},
                                                         {"Psc", "Piscium"},
                                                         {"PsA", "Piscis Austrini"},
                                                         {"Pup", "Puppis"},
                                                         {"Pyx", "Pyxidis"},
                                                         {"Ret", "Reticuli"},
                                                         {"Sge", "Sagittae"},
                                                         {"Sgr", "Sagittarii"},
                                                         {"Sco", "Scorpii"},
                                                         {"Scl", "Sculptoris"},
                                                         {"Sct", "Scuti"},
                                                         {"Ser", "Serpentis"},
                                                         {"Sex", "Sextantis"},
                                                         {"Tau", "Tauri"},
                                                         {"Tel", "Telescopii"},
                                                         {"Tri", "Trianguli"},
                                                         {"TrA", "Trianguli Australis"},
                                                         {"Tuc", "Tucanae"},
                                                         {"UMa", "Ursae Majoris"},
                                                         {"UMi", "Ursae Minoris"},
                                                         {"Vel", "Velorum"},
                                                         {"Vir", "Virginis"},
                                                         {"Vol", "Volantis"},
                                                         {"Vul", "Vulpeculae"}}};

// Lower case, with the one diaeresis of the genitives (Boötis) and the
// superscript digits of the Greek form ("α¹") taken as plain letters and
// digits.
std::string folded(std::string_view text) {
  // tolower sees one byte at a time, so these characters of two bytes have to be matched whole
  // before it: "Boötis" gives "bootis" and "α²" gives "α2".
  static constexpr std::array<std::pair<std::string_view, char>, 5> kPlain{
      {{"ö", 'o'}, {"Ö", 'o'}, {"¹", '1'}, {"²", '2'}, {"³", '3'}}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto plain = std::find_if(kPlain.begin(), kPlain.end(),
                              [&](const auto& p) { return text.substr(i).starts_with(p.first); });
    if (plain != kPlain.end()) {
      out += plain->second;
      i += plain->first.size();
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    }
  }
  return out;
}

// The typed text with a constellation's genitive at its end written as the
// abbreviation ("psi Sagittarii" -> "psi Sgr", "42 SAGITTARII" -> "42 Sgr",
// "alpha Canis Majoris" -> "alpha CMa"), superscript digits as digits;
// other text as it is, folded.
std::string withAbbreviation(std::string_view typed) {
  std::string text = folded(typed);
  std::vector<std::string> words;
  // Splitting into words drops repeated blanks, so a genitive of two words matches however far
  // apart they were typed.
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    words.push_back(w);
  }
  // Two words first: "Leonis Minoris" before "Leonis".
  for (std::size_t n : {2, 1}) {
    // At least one word must stand before the genitive: "Leonis" alone stays as typed, since it
    // names no star.
    if (words.size() <= n) {
      continue;
    }
    std::string tail;
    for (std::size_t i = words.size() - n; i < words.size(); ++i) {
      tail += (tail.empty() ? "" : " ") + words[i];
    }
    for (const Constellation& c : kConstellations) {
      if (folded(c.genitive) != tail) {
        continue;
      }
      std::string out;
      for (std::size_t i = 0; i + n < words.size(); ++i) {
        out += words[i] + " ";
      }
      // The abbreviation keeps its capitals although the rest is folded; find passes the result
      // through bayerKeys, which lowers it.
      return out + c.abbreviation;
    }
  }
  return text;
}

// Unlike nameKey this keeps blanks, so they count in the distances of closestNames.
std::string lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lower case without blanks: the key of a proper name.
std::string nameKey(std::string_view text) {
  // Only blanks go; hyphens and other signs stay, so "al-1 Cap" gives "al-1cap" and differs from
  // "al1cap".
  std::string s;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return s;
}

// The keys a typed Bayer form may stand for: that of a name, and with a
// leading Greek letter in any of its spellings turned into the catalogue's
// abbreviation, so that "alf Leo", "Alpha Leo" and "alLeo" all give "alleo"
// (the key of the catalogue's designation is its name key).
std::vector<std::string> bayerKeys(std::string_view text) {
  std::string s = nameKey(text);
  std::vector<std::string> keys{s};
  for (const Greek& g : kGreek) {
    // All forms of all letters are tried with no stop at the first, so wrong splits come along:
    // "etaleo" gives "etleo" from "eta" and "etaleo" again from "et". Repeated keys do no harm,
    // since callers only ask whether a key is among them.
    for (const char* form : {g.full, g.common, g.catalogue, g.letter}) {
      std::string_view f(form);
      // Strictly longer, because a letter with nothing after it is no designation and rest[0]
      // below needs a character.
      if (s.size() > f.size() && s.compare(0, f.size(), f) == 0) {
        std::string rest = s.substr(f.size());
        keys.push_back(g.catalogue + rest);
        // "alf1 Cap", "α1 Cap" for the catalogue's "al-1Cap".
        if (std::isdigit(static_cast<unsigned char>(rest[0])))
          keys.push_back(g.catalogue + ("-" + rest));
      }
    }
  }
  return keys;
}

// Counts the insertions, deletions and replacements that turn a into b, byte by byte: "sirus" to
// "sirius" is 1. One row of the usual table is enough: after round i, row[j] is the distance from
// the first i bytes of a to the first j bytes of b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The previous round's value one column to the left, which the new row has already overwritten
    // in the vector.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before the write, because it is the diagonal of the next column.
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A designation made up for a star that has none of its own: its
// Hipparcos number (and component), else its J2000 name.
bool madeUpDesignation(std::string_view d) {
  // rfind at position 0 tests the start alone. A J needs a digit after it, so a proper name that
  // begins with J is not taken for a J2000 name.
  return d.rfind("HIP ", 0) == 0 ||
         (d.size() > 1 && d[0] == 'J' && std::isdigit(static_cast<unsigned char>(d[1])));
}

// "HIP 80763", "hip80763 b", "SAO 184415", "HD 148478", "HR 6134": the
// catalogue, the number and the component letter (empty when none).
struct TypedNumber {
  std::string catalogue;  // "hip", "sao", "hd", "hr"
  int number = 0;
  std::string component;  // upper case
};

std::optional<TypedNumber> typedNumber(std::string_view typed) {
  std::string key = nameKey(typed);
  for (const char* prefix : {"hip", "sao", "hd", "hr"}) {
    std::string_view p(prefix);
    // The prefix alone is no number, so something must follow it.
    if (key.size() <= p.size() || key.compare(0, p.size(), p) != 0) continue;
    std::string_view rest = std::string_view(key).substr(p.size());
    int number = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Text without digits and numbers too large for an int set ec. Zero is refused because it is
    // what a star without that number holds, so "HIP 0" would otherwise match such stars.
    if (ec != std::errc() || end == rest.data() || number <= 0) return std::nullopt;
    std::string_view tail(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    // One letter at most may follow the digits: "hip80763b" gives 80763 and "B", while
    // "hip80763ab" is refused as a whole.
    if (tail.size() > 1 ||
        (tail.size() == 1 && !std::isalpha(static_cast<unsigned char>(tail[0])))) {
      return std::nullopt;
    }
    std::string component;
    if (!tail.empty())
      component = static_cast<char>(std::toupper(static_cast<unsigned char>(tail[0])));
    return TypedNumber{std::string(p), number, component};
  }
  return std::nullopt;
}

int numberIn(const StarRecord& star, const std::string& catalogue) {
  if (catalogue == "hip") return star.hip;
  if (catalogue == "sao") return star.sao;
  if (catalogue == "hd") return star.hd;
  // typedNumber gives no other prefix than the four, so what is left here is "hr".
  return star.hr;
}

// Little-endian fields of the built-in catalogue's binary form.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t unsignedField(std::size_t size) {
    // position_ never passes the end, so this subtraction cannot wrap, whatever size is asked for.
    if (bytes_.size() - position_ < size) {
      throw EphemerisError("catálogo embutido truncado");
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Byte i weighs 256 to the power i: 0x34 0x12 gives 0x1234 on a machine of either byte
      // order. The cast to unsigned char keeps bytes from 0x80 up from spreading their sign over
      // the higher bits.
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[position_ + i]))
               << (8 * i);
    }
    position_ += size;
    return value;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedField(4)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(unsignedField(2)); }
  std::uint8_t u8() { return static_cast<std::uint8_t>(unsignedField(1)); }
  // The signed readers take the same bits as two's complement: 0xFFFF read by i16 is -1.
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  double f64() { return std::bit_cast<double>(unsignedField(8)); }
  // Gives a view into the caller's bytes, not a copy, so it must not outlive them.
  std::string_view text(std::size_t size) {
    if (bytes_.size() - position_ < size) {
      throw EphemerisError("catálogo embutido truncado");
    }
    std::string_view out = bytes_.substr(position_, size);
    position_ += size;
    return out;
  }
  bool atEnd() const { return position_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Marks an absent index into the extras or the strings, and an absent theta or rho; real values
// therefore end at 65534.
constexpr std::uint16_t kNoEntry = 0xFFFF;
constexpr std::string_view kMagic = "OCULTEST";
// decode accepts this number alone, so a change in the order or size of the fields needs a new
// one, with the data file written to match.
constexpr std::uint32_t kFormatVersion = 3;
// Magnitudes are signed, so their mark for "none" is the largest int16, 32767, and not kNoEntry.
constexpr std::int16_t kNoMagnitude = 0x7FFF;

// Thousandths of a magnitude to magnitudes: 6123 gives 6.123.
std::optional<double> millimag(std::int16_t value) {
  if (value == kNoMagnitude) return std::nullopt;
  return value / 1000.0;
}
// Magic, version, four counts and the checksum.
constexpr std::size_t kHeaderBytes = kMagic.size() + 6 * 4;
// 8 bytes of magic and six fields of 4 make 32; the build stops if the constant of the header file
// no longer agrees.
static_assert(kHeaderBytes == kCatalogueHeaderBytes);
constexpr const char* kBuiltInFile = "estrelas_zodiacais.bin";

// The faintest and the brightest V a record of the built-in catalogue may
// hold: it keeps stars to V 10.5, and no star is brighter than Sirius.
constexpr double kFaintestBuiltInMagnitude = 10.5;
constexpr double kBrightestMagnitude = -1.5;

}  // namespace

std::uint32_t catalogueChecksum(std::string_view bytes) {
  // With a null buffer zlib returns the starting value of the sum, which is also the result for
  // empty input.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB at a time.
  for (std::size_t at = 0; at < bytes.size(); at += 1U << 30) {
    // Feeding each part's result into the next call gives the sum of the whole, so the size of the
    // parts does not show in it.
    std::string_view part = bytes.substr(at, 1U << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size()));
  }
  return static_cast<std::uint32_t>(crc);
}

// Each coordinate becomes one whole count of its smallest unit, and integer division then yields
// the digits. For 247.351915 degrees the count is 5936445 hundredths of a second: 16 h, 29 min, 24
// s and 45 hundredths. The small 1e-7 keeps a value that rounding left just under a whole count
// from being truncated one too low.
std::string j2000Name(const StarRecord& star) {
  // Hundredths of a second of time and tenths of a second of arc, truncated.
  auto ra = static_cast<long long>(std::floor(star.raDeg / 15 * 360000 + 1e-7));
  // Stays one count short of 24 hours, so the hours never read 24.
  ra = std::clamp(ra, 0LL, 24LL * 360000 - 1);
  auto dec = static_cast<long long>(std::floor(std::fabs(star.decDeg) * 36000 + 1e-7));
  // Here the upper end is included, since a pole at exactly 90 degrees is a valid place.
  dec = std::clamp(dec, 0LL, 90LL * 36000);
  // Written digit by digit: the catalogue names tens of thousands of stars so.
  std::string text = "J000000.00+000000.0";
  // Writes exactly two digits, so the value must lie in 0..99; the clamps above and the remainders
  // below see to that.
  auto put = [&text](std::size_t at, long long value) {
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  put(1, ra / 360000);
  put(3, ra / 6000 % 60);
  put(5, ra / 100 % 60);
  put(8, ra % 100);
  // The sign comes from the degrees, because dec holds the absolute value: a star at -0.001
  // degrees still gets its '-' before 000003.6.
  text[10] = star.decDeg < 0 ? '-' : '+';
  put(11, dec / 36000);
  put(13, dec / 600 % 60);
  put(15, dec / 10 % 60);
  text[18] = static_cast<char>('0' + dec % 10);
  return text;
}

// What lands in skipped is printed by builtIn as a warning.
std::string builtInCataloguePath(std::string* skipped) {
  return dataFilePath(kBuiltInFile, OCULTACOES_INSTALLED_DATA_DIR, OCULTACOES_SOURCE_STARS_DIR,
                      skipped);
}

// Reads strictly in file order: header, stars, extras, strings, aliases. The stars and extras
// refer to strings that come later, so they are held as raw records first and joined into
// StarRecords once the strings are in.
StarCatalogue StarCatalogue::decode(std::string_view bytes) {
  ByteReader in(bytes);
  // The version is read only when the magic matches, because the right side of || is skipped
  // otherwise.
  if (in.text(kMagic.size()) != kMagic || in.u32() != kFormatVersion) {
    throw EphemerisError("catálogo embutido: formato desconhecido");
  }
  std::uint32_t starCount = in.u32();
  std::uint32_t extraCount = in.u32();
  std::uint32_t stringCount = in.u32();
  std::uint32_t aliasCount = in.u32();
  std::uint32_t checksum = in.u32();
  // Each star takes 34 bytes, each extra 42, each string at least 1, each alias 6.
  std::size_t least = kHeaderBytes + std::size_t{starCount} * 34 + std::size_t{extraCount} * 42 +
                      stringCount + std::size_t{aliasCount} * 6;
  // Tested before a count sizes any vector, so a damaged count fails here instead of asking for a
  // huge block of memory. Two stars, one extra, three strings and one alias need at least 32 + 68
  // + 42 + 3 + 6 = 151 bytes.
  if (least > bytes.size()) {
    throw EphemerisError("catálogo embutido truncado");
  }
  // The sum runs over what follows the header, so the field that stores it is not part of what it
  // sums.
  if (catalogueChecksum(bytes.substr(kHeaderBytes)) != checksum) {
    throw EphemerisError("catálogo embutido alterado (a soma de verificação não confere)");
  }
  // The fixed part of a star. It is filled field by field, so padding in the struct does not
  // matter, but the reads below must keep the file's order and add up to the 34 bytes counted
  // above.
  struct Core {
    double ra, dec, pmRa, pmDec, parallax, magnitude;
    std::uint16_t extra;
    std::int16_t bMinusV;
  };
  std::vector<Core> cores(starCount);
  for (Core& c : cores) {
    c.ra = in.f64();
    c.dec = in.f64();
    // Written as a negated test so that a NaN, which fails every comparison, is refused too.
    if (!(c.ra >= 0 && c.ra < 360 && std::fabs(c.dec) <= 90)) {
      throw EphemerisError("catálogo embutido: coordenadas fora dos limites");
    }
    // The file holds whole thousandths of the record's units: -12345 gives -12.345 mas per year.
    // The parallax is stored the same way.
    c.pmRa = in.i32() / 1000.0;
    c.pmDec = in.i32() / 1000.0;
    c.parallax = in.i32() / 1000.0;
    c.magnitude = in.i16() / 1000.0;
    c.extra = in.u16();
    c.bMinusV = in.i16();
  }
  // Identifiers, variability and double-star data, kept apart so that a star without any of them
  // costs just the two bytes of its extra index.
  struct Extra {
    std::uint32_t hip, sao, hd;
    std::uint16_t hr;
    std::int16_t radialVelocity;
    std::uint8_t component, flags;
    std::uint16_t variable, name, designation, flamsteed, spectralType;
    std::int16_t variableMax, variableMin;
    std::uint16_t wds, discoverer, year, theta, rho;
  };
  std::vector<Extra> extras(extraCount);
  for (Extra& x : extras) {
    // One field after the other: the order of the file.
    x.hip = in.u32();
    x.sao = in.u32();
    x.hd = in.u32();
    x.hr = in.u16();
    x.radialVelocity = in.i16();
    x.component = in.u8();
    x.flags = in.u8();
    x.variable = in.u16();
    x.name = in.u16();
    x.designation = in.u16();
    x.flamsteed = in.u16();
    x.spectralType = in.u16();
    x.variableMax = in.i16();
    x.variableMin = in.i16();
    x.wds = in.u16();
    x.discoverer = in.u16();
    x.year = in.u16();
    x.theta = in.u16();
    x.rho = in.u16();
  }
  std::vector<std::string> strings;
  strings.reserve(stringCount);
  // Each string is a length byte and then that many bytes, so 255 at most. The inner read runs
  // first and moves past the length.
  for (std::uint32_t i = 0; i < stringCount; ++i) strings.emplace_back(in.text(in.u8()));
  // Turns an index from an extra or an alias into its text: kNoEntry gives an empty string, an
  // index past the table is an error.
  auto stringAt = [&](std::uint16_t index) -> std::string {
    if (index == kNoEntry) return {};
    if (index >= strings.size()) throw EphemerisError("catálogo embutido: texto inexistente");
    return std::string(trimBlanks(strings[index]));
  };

  StarCatalogue catalogue;
  catalogue.stars_.reserve(starCount);
  for (const Core& c : cores) {
    StarRecord star;
    star.raDeg = c.ra;
    star.decDeg = c.dec;
    star.pmRaMasPerYear = c.pmRa;
    star.pmDecMasPerYear = c.pmDec;
    star.parallaxMas = c.parallax;
    star.magnitude = c.magnitude;
    star.bMinusV = millimag(c.bMinusV);
    // Without an extra the identifiers and the other optional fields keep the defaults of
    // StarRecord.
    if (c.extra != kNoEntry) {
      if (c.extra >= extras.size()) throw EphemerisError("catálogo embutido: registro inexistente");
      const Extra& x = extras[c.extra];
      star.hip = static_cast<int>(x.hip);
      star.sao = static_cast<int>(x.sao);
      star.hd = static_cast<int>(x.hd);
      star.hr = x.hr;
      // Tenths of a km/s in the file: -34 gives -3.4.
      star.radialVelocityKmS = x.radialVelocity / 10.0;
      // A byte that is no capital letter, zero included, leaves the star without a component.
      if (std::isupper(x.component))
        star.component = std::string(1, static_cast<char>(x.component));
      // Bit 0 marks a double star; bit 1, read below, says that the variable's minimum is a limit.
      star.doubleStar = (x.flags & 1) != 0;
      star.variableType = stringAt(x.variable);
      star.name = stringAt(x.name);
      star.designation = stringAt(x.designation);
      star.flamsteed = stringAt(x.flamsteed);
      star.spectralType = stringAt(x.spectralType);
      star.variableMaxMag = millimag(x.variableMax);
      star.variableMinMag = millimag(x.variableMin);
      star.variableMinIsLimit = (x.flags & 2) != 0;
      star.wds = stringAt(x.wds);
      star.discoverer = stringAt(x.discoverer);
      star.wdsYear = x.year;
      // Theta and rho come in tenths, 1234 giving 123.4 degrees; the mark for "none" leaves the
      // default in place.
      if (x.theta != kNoEntry) star.wdsThetaDeg = x.theta / 10.0;
      if (x.rho != kNoEntry) star.wdsRhoArcsec = x.rho / 10.0;
    }
    // Gives a nameless star something to be shown by: "HIP 80763 B" when it has a number, else its
    // J2000 name. madeUpDesignation recognises both forms, so a change here has to be made there
    // as well.
    if (star.name.empty() && star.designation.empty()) {
      star.designation = star.hip != 0 ? "HIP " + std::to_string(star.hip) +
                                             (star.component.empty() ? "" : " " + star.component)
                                       : j2000Name(star);
    }
    // What a user's catalogue may not hold, this one may not either.
    std::string impossible = impossibleStarMotion(star.parallaxMas, star.pmRaMasPerYear,
                                                  star.pmDecMasPerYear, star.radialVelocityKmS);
    // The magnitude is looked at only when the motion passed, so the message names the first fault
    // found.
    if (impossible.empty() &&
        !(star.magnitude >= kBrightestMagnitude && star.magnitude <= kFaintestBuiltInMagnitude)) {
      char text[96];
      std::snprintf(text, sizeof text, "magnitude %g fora de %g a %g", star.magnitude,
                    kBrightestMagnitude, kFaintestBuiltInMagnitude);
      impossible = text;
    }
    if (!impossible.empty()) {
      throw EphemerisError("catálogo embutido, estrela " + star.designation + ": " + impossible);
    }
    catalogue.stars_.push_back(std::move(star));
  }
  for (std::uint32_t i = 0; i < aliasCount; ++i) {
    std::uint32_t index = in.u32();
    std::string alias = stringAt(in.u16());
    // find uses this index as a subscript without a test of its own, so it has to be within the
    // stars here.
    if (index >= catalogue.stars_.size())
      throw EphemerisError("catálogo embutido: registro inexistente");
    catalogue.aliases_.emplace_back(index, std::move(alias));
  }
  // Bytes left over mean that the counts and the contents disagree, even though each record could
  // be read.
  if (!in.atEnd()) throw EphemerisError("catálogo embutido: bytes a mais no fim");
  return catalogue;
}

const StarCatalogue& StarCatalogue::builtIn() {
  static std::once_flag once;
  static StarCatalogue catalogue;
  // A throw leaves the flag unset and a later call tries again. The catalogue is assigned only
  // after decode has returned, so a failed reading leaves no half-filled one behind.
  std::call_once(once, [] {
    std::string skipped;
    std::string path = builtInCataloguePath(&skipped);
    // A copy of the file was passed over: that is told on stderr, and the work goes on with the
    // path that was found, if there is one.
    if (!skipped.empty()) {
      // With an error code read_symlink does not throw but gives an empty path, and the warning
      // then goes out without the program's name.
      std::error_code error;
      std::string program =
          std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
      std::cerr << (program.empty() ? "" : program + ": ") << "aviso: catálogo de estrelas "
                << skipped << (path.empty() ? "" : "; lido de " + path) << "\n";
    }
    if (path.empty()) {
      throw EphemerisError(std::string("catálogo de estrelas ") + kBuiltInFile +
                           " não encontrado (share/ocultacoes da instalação)");
    }
    std::string bytes = readDataFile(path, "catálogo de estrelas");
    try {
      catalogue = decode(bytes);
    } catch (const EphemerisError& e) {
      // decode knows only the bytes, so the path is added here for the user.
      throw EphemerisError(path + ": " + e.what());
    }
  });
  return catalogue;
}

LineParse parseCatalogueLine(std::string_view line) {
  LineParse result;
  // From '#' on the line is a comment; one with nothing before it returns with the default kind,
  // and read passes over it.
  std::size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  if (trimBlanks(line).empty()) {
    return result;
  }
  // Set before the tests, so each early return below reports a bad line with its reason; the kind
  // becomes Star only after the last test.
  result.kind = LineKind::Bad;

  std::vector<std::string_view> f;
  for (std::size_t start = 0;;) {
    std::size_t comma = line.find(',', start);
    // Empty fields are kept, so two commas in a row do not shift those after them. The last field
    // has no comma, and npos as its length takes the rest of the line.
    f.push_back(
        trimBlanks(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Name, designation, equinox and eleven numbers make 14; further fields are ignored.
  if (f.size() < 14) {
    result.error = "campos de menos (" + std::to_string(f.size()) + ", esperados 14 ou mais)";
    return result;
  }
  if (f[0].empty() && f[1].empty()) {
    result.error = "estrela sem nome nem designação";
    return result;
  }
  if (f[2] == "1950") {
    result.error = "equinócio 1950 não suportado";
    return result;
  }
  // Both are stored alike, with no conversion between them.
  if (f[2] != "ICRS" && f[2] != "2000") {
    result.error = "equinócio desconhecido: " + std::string(f[2]);
    return result;
  }
  // v[i] is field 3 + i, and kWhat names the same fields in the same order for the messages; the
  // three must change together.
  std::array<double, 11> v{};
  static constexpr std::array<const char*, 11> kWhat{
      "AR horas",          "AR minutos",   "AR segundos",     "Dec graus",
      "Dec minutos",       "Dec segundos", "movimento em AR", "movimento em Dec",
      "velocidade radial", "paralaxe",     "magnitude"};
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::optional<double> x = parseFiniteNumber(f[3 + i]);
    if (!x) {
      result.error = std::string(kWhat[i]) + " não é um número: \"" + std::string(f[3 + i]) + "\"";
      return result;
    }
    v[i] = *x;
  }
  // The sign is taken from the text because a number loses it at zero: "-00", 30, 0 means -0.5
  // degrees, but -0 compares equal to 0.
  bool southern = !f[6].empty() && f[6].front() == '-';
  bool fieldsInRange = v[0] >= 0 && v[0] < 24 && v[1] >= 0 && v[1] < 60 && v[2] >= 0 && v[2] < 60 &&
                       std::fabs(v[3]) <= 90 && v[4] >= 0 && v[4] < 60 && v[5] >= 0 && v[5] < 60;
  double dec = (std::fabs(v[3]) + v[4] / 60 + v[5] / 3600) * (southern ? -1 : 1);
  // The fields may each be in range while their sum is not: 90 degrees 30 minutes makes 90.5 and
  // is refused.
  if (!fieldsInRange || std::fabs(dec) > 90) {
    result.error = "coordenadas fora dos limites";
    return result;
  }
  result.kind = LineKind::Star;
  result.star.name = std::string(f[0]);
  result.star.designation = std::string(f[1]);
  // Hours to degrees, 15 to the hour: 16 h 30 min 0 s gives 247.5.
  result.star.raDeg = (v[0] + v[1] / 60 + v[2] / 3600) * 15;
  result.star.decDeg = dec;
  result.star.pmRaMasPerYear = v[6];
  result.star.pmDecMasPerYear = v[7];
  result.star.radialVelocityKmS = v[8];
  result.star.parallaxMas = v[9];
  result.star.magnitude = v[10];
  return result;
}

StarCatalogue StarCatalogue::read(std::istream& in) {
  StarCatalogue catalogue;
  std::string line;
  // Comments and blank lines are counted too, so the numbers kept with stars and errors are those
  // a text editor shows.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // getline takes off the line feed but leaves the carriage return of a file with CRLF line
    // ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    LineParse parsed = parseCatalogueLine(line);
    if (parsed.kind == LineKind::Star) {
      parsed.star.line = number;
      catalogue.stars_.push_back(std::move(parsed.star));
    } else if (parsed.kind == LineKind::Bad) {
      catalogue.bad_.push_back({number, std::move(parsed.error)});
    }
  }
  return catalogue;
}

StarCatalogue StarCatalogue::readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw EphemerisError("catálogo de estrelas " + path +
                         " não encontrado (instale o pacote swe-basic-data)");
  }
  StarCatalogue catalogue = read(in);
  // Bad lines alone are no failure, they stay in bad_ for the caller; a file that gives no star at
  // all is.
  if (catalogue.stars_.empty()) {
    throw EphemerisError("catálogo de estrelas " + path + " sem nenhuma estrela legível");
  }
  return catalogue;
}

// Tries the meanings of the text in a fixed order and returns at the first that matches: proper
// name, alias, catalogue number, J2000 name, designation, and last a name or designation with a
// component letter. Blanks and case do not matter, apart from the blank that sets off that last
// letter. The result points into stars_, so it holds only while this catalogue lives unchanged;
// nullptr means no match.
const StarRecord* StarCatalogue::find(std::string_view typed) const {
  std::string name = nameKey(typed);
  // A designation as the catalogue writes it, and with a genitive typed for
  // the abbreviation and superscript digits as digits: a designation that
  // holds either form itself ("x Sagittarii", "²") is still found as written.
  std::vector<std::string> bayer = bayerKeys(typed);
  for (std::string& key : bayerKeys(withAbbreviation(typed))) {
    bayer.push_back(std::move(key));
  }
  // An empty key would equal that of every star without a proper name.
  if (name.empty()) return nullptr;
  // Of the stars that match, the primary of a system (component A, or a
  // star without components) before its other components; else the first.
  auto primary = [this](auto&& matches) -> const StarRecord* {
    // Goes in catalogue order and stops at the first primary; another component is only
    // remembered, in case no primary turns up.
    const StarRecord* first = nullptr;
    for (const StarRecord& star : stars_) {
      if (!matches(star)) continue;
      if (star.component.empty() || star.component == "A") return &star;
      if (first == nullptr) first = &star;
    }
    return first;
  };
  if (const StarRecord* s =
          primary([&](const StarRecord& star) { return nameKey(star.name) == name; }))
    return s;
  // Several stars can share an alias, so all are marked first and primary then chooses among them.
  std::vector<bool> aliased(stars_.size(), false);
  bool anyAlias = false;
  for (const auto& [index, alias] : aliases_) {
    if (nameKey(alias) == name) anyAlias = aliased[index] = true;
  }
  if (anyAlias) {
    // primary hands over references into stars_ itself, so the distance from its first element is
    // the star's index; a copy of the star would break this.
    return primary([&](const StarRecord& star) { return aliased[&star - stars_.data()]; });
  }
  if (std::optional<TypedNumber> number = typedNumber(typed)) {
    auto same = [&](const StarRecord& star) {
      return numberIn(star, number->catalogue) == number->number;
    };
    // With a letter typed, only that very component will do. When it is not there the search goes
    // on with the later meanings instead of returning its primary.
    if (!number->component.empty()) {
      for (const StarRecord& star : stars_) {
        if (same(star) && star.component == number->component) return &star;
      }
    } else if (const StarRecord* s = primary(same)) {
      return s;
    }
  }
  // The digit after the 'j' spares all other text the loop, which builds a name for each star.
  if (name.size() > 1 && name[0] == 'j' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    for (const StarRecord& star : stars_) {
      // Compared with a name made afresh from the coordinates, so a star is found by it even when
      // it has a proper name or a number. All digits must agree.
      if (nameKey(j2000Name(star)) == name) return &star;
    }
  }
  auto designated = [](const StarRecord& star, const std::vector<std::string>& keys) {
    for (const std::string* d : {&star.designation, &star.flamsteed}) {
      // Empty designations are passed over, and a match must be of the whole key, not of a part.
      if (!d->empty() && std::find(keys.begin(), keys.end(), nameKey(*d)) != keys.end()) {
        return true;
      }
    }
    return false;
  };
  if (const StarRecord* s =
          primary([&](const StarRecord& star) { return designated(star, bayer); })) {
    return s;
  }
  // A name or designation and a component letter ("alpha-1 Cap A",
  // "α Scorpii A", "Algedi A"): that component of the star it names.
  std::string_view rest = typed;
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) {
    rest.remove_suffix(1);
  }
  // Needs a letter, a blank before it and something before that: "Algedi A" goes on, "AlgediA"
  // ends here.
  if (rest.size() < 3 || !std::isalpha(static_cast<unsigned char>(rest.back())) ||
      !std::isspace(static_cast<unsigned char>(rest[rest.size() - 2]))) {
    return nullptr;
  }
  const std::string letter(
      1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest.back()))));
  // Takes off the letter and one blank; further blanks vanish in the keys.
  rest.remove_suffix(2);
  const std::string restName = nameKey(rest);
  const std::vector<std::string> restBayer = bayerKeys(withAbbreviation(rest));
  // A designation that carries the letter ("zePsc B") typed with the
  // genitive: "zeta Piscium B".
  const std::vector<std::string> lettered = bayerKeys(withAbbreviation(rest) + " " + letter);
  // "zeta Piscium B" becomes "zeta Psc B" and gives the key "zepscb", the same as that of "zePsc
  // B".
  if (const StarRecord* s =
          primary([&](const StarRecord& star) { return designated(star, lettered); })) {
    return s;
  }
  auto names = [&](const StarRecord& star) {
    return nameKey(star.name) == restName || designated(star, restBayer);
  };
  for (const StarRecord& star : stars_) {
    // Here the letter must agree exactly, so primary's preference for A plays no part.
    if (star.component == letter && names(star)) {
      return &star;
    }
  }
  // A star the catalogue lists without components is its system's A.
  if (letter == "A") {
    for (const StarRecord& star : stars_) {
      if (star.component.empty() && names(star)) {
        return &star;
      }
    }
  }
  return nullptr;
}

std::vector<std::string> StarCatalogue::closestNames(std::string_view typed,
                                                     std::size_t count) const {
  std::string key = lower(typed);
  // Sorted by distance and then by text, so the first entries are the closest and ties come out in
  // the same order each time.
  std::set<std::pair<std::size_t, std::string>> ranked;
  std::set<std::string> seen;
  std::vector<std::string> candidates;
  for (const StarRecord& star : stars_) {
    if (!star.name.empty()) candidates.push_back(star.name);
    if (!star.designation.empty() && !madeUpDesignation(star.designation)) {
      // Offered in the spelled form, "alpha Leo" for "alLeo", so the typed text is measured
      // against that as well.
      candidates.push_back(bayerText(star.designation));
    }
  }
  for (const auto& entry : aliases_) candidates.push_back(entry.second);
  {
    for (const std::string& candidate : candidates) {
      // Components of a system may share a name, and an alias may repeat one; each text is ranked
      // once.
      if (candidate.empty() || !seen.insert(candidate).second) continue;
      std::string c = lower(candidate);
      // A typed prefix of a long name counts as close.
      std::size_t distance = editDistance(key, c.substr(0, std::max(key.size(), std::size_t{1})));
      // The extra 1 lets an exact name beat a longer one that starts alike. For "alde" and
      // "Aldebaran" the prefix gives 0 + 1 = 1 against 5 for the whole word, so 1 counts.
      distance = std::min(distance + (c.size() > key.size() ? 1 : 0), editDistance(key, c));
      ranked.insert({distance, candidate});
    }
  }
  std::vector<std::string> names;
  for (const auto& [distance, name] : ranked) {
    if (names.size() == count) break;
    names.push_back(name);
  }
  return names;
}

namespace {

// A Bayer designation in the catalogue's form ("ga-2Vel"): its Greek
// letter, the number after it ("2", may be empty) and the constellation;
// none when the designation is no such form.
struct BayerParts {
  // Points into kGreek, which lasts as long as the program, so copies of the parts stay valid.
  const Greek* letter;
  std::string number;
  std::string constellation;
};

std::optional<BayerParts> bayerParts(std::string_view designation) {
  std::size_t best = 0;
  const Greek* letter = nullptr;
  for (const Greek& g : kGreek) {
    std::string_view a(g.catalogue);
    // Takes the longest abbreviation that opens the text, case included, and asks for something
    // after it.
    if (a.size() > best && designation.size() > a.size() && designation.substr(0, a.size()) == a) {
      best = a.size();
      letter = &g;
    }
  }
  if (letter == nullptr) return std::nullopt;
  std::string_view rest = designation.substr(best);
  std::size_t i = 0;
  // A number counts only after a hyphen. For "ga-2Vel" the rest is "-2Vel", and i ends at 2, on
  // the 'V'.
  if (!rest.empty() && rest[0] == '-') {
    i = 1;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
  }
  // A constellation starts with a capital, so "alpha" is not taken for "al" followed by "pha".
  if (i >= rest.size() || !std::isupper(static_cast<unsigned char>(rest[i]))) {
    return std::nullopt;  // not a Greek letter followed by a constellation
  }
  // Skips the hyphen and keeps the i - 1 digits, "2" for "ga-2Vel"; without a hyphen the number is
  // empty. All the rest goes to the constellation, so "zePsc B" gives "Psc B".
  return BayerParts{letter, std::string(rest.substr(i == 0 ? 0 : 1, i == 0 ? 0 : i - 1)),
                    std::string(rest.substr(i))};
}

}  // namespace

std::string bayerText(std::string_view designation) {
  std::optional<BayerParts> parts = bayerParts(designation);
  // Text of another form, such as "42 Sgr", comes back as it is; displayName relies on that to
  // tell the two apart.
  if (!parts) return std::string(designation);
  // "-2" of a double star stays with the letter: "gamma-2 Vel".
  return std::string(parts->letter->full) + (parts->number.empty() ? "" : "-" + parts->number) +
         " " + parts->constellation;
}

std::string greekText(std::string_view designation) {
  std::optional<BayerParts> parts = bayerParts(designation);
  if (!parts) return std::string(designation);
  static constexpr std::array<const char*, 10> kSuperscript{"⁰", "¹", "²", "³", "⁴",
                                                            "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string out = parts->letter->letter;
  // bayerParts lets only digits into the number, so the subscript stays within 0..9: "ga-2Vel"
  // gives "γ² Vel".
  for (char digit : parts->number) out += kSuperscript[static_cast<std::size_t>(digit - '0')];
  return out + " " + parts->constellation;
}

std::string identifiersText(const StarRecord& star) {
  std::string out;
  auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
  for (const auto& [label, number] :
       {std::pair{"HIP ", star.hip}, {"SAO ", star.sao}, {"HD ", star.hd}, {"HR ", star.hr}}) {
    // Zero stands for a number the star does not have.
    if (number != 0) add(label + std::to_string(number));
  }
  if (!star.component.empty()) add("componente " + star.component);
  if (star.doubleStar) add("dupla");
  if (!star.variableType.empty()) add("variável " + star.variableType);
  return out;
}

std::string displayName(const StarRecord& star) {
  std::string bayer = bayerText(star.designation);
  if (star.name.empty()) return bayer;
  // The designation is added only when bayerText changed it, that is, for a Greek letter: "alLeo"
  // gives "Regulus (alpha Leo)". Beside a proper name, "42 Sgr" or a HIP number is left out, and
  // so is a designation that merely repeats the name.
  if (bayer.empty() || bayer == star.designation || lower(bayer) == lower(star.name)) {
    return star.name;
  }
  return star.name + " (" + bayer + ")";
}

}  // namespace ocultacoes::ephemeris
