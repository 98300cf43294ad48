#pragma once

// The star catalogue of the ephemeris package (sefstars.txt): one star a
// line, comma-separated fields
//   name, nomenclature, equinox, RA h, m, s, Dec d, m, s,
//   pm RA (mas/yr, times cos Dec), pm Dec (mas/yr), radial velocity (km/s),
//   parallax (mas), V magnitude [, DM zone, DM number]
// '#' starts a comment (a whole line or the tail of one).
//
// API summary (stable; used by the occultation search as well):
//   StarRecord               one star, ICRS at J2000.0 with its space motion
//   parseCatalogueLine(l)    one line -> Star, Blank (comment/empty) or Bad with a reason
//   StarCatalogue::read(in)  whole catalogue, bad lines kept with their numbers
//   StarCatalogue::readFile(path)     throws EphemerisError when unreadable
//   StarCatalogue::builtIn()          the zodiacal catalogue shipped with the commands
//   StarCatalogue::decode(bytes)      that catalogue's binary form (estrelas_zodiacais.bin)
//   catalogue.find("alf Leo")         case-insensitive: names, Bayer forms, aliases,
//                                     "HIP 80763", "SAO 184415", "HD 148478", "HR 6134",
//                                     "J162924.45-262555.2"
//   j2000Name(star) == "J100822.31+115801.9"
//   catalogue.closestNames("Regulsu") the nearest names, for an error message
//   bayerText("alLeo") == "alpha Leo";  displayName(star) == "Regulus (alpha Leo)"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ocultacoes::ephemeris {

/// One star: place and space motion in the ICRS at epoch J2000.0.
struct StarRecord {
  std::string name;              // traditional name, blanks trimmed; may be empty
  std::string designation;       // nomenclature as the catalogue has it ("alLeo"); may be empty
  double raDeg = 0;              // right ascension, degrees 0..360
  double decDeg = 0;             // declination, degrees -90..90
  double pmRaMasPerYear = 0;     // proper motion in RA times cos(Dec), mas per Julian year
  double pmDecMasPerYear = 0;    // proper motion in Dec, mas per Julian year
  double radialVelocityKmS = 0;  // km/s, positive receding
  double parallaxMas = 0;        // mas (0 or negative: taken as infinitely far)
  double magnitude = 0;          // V
  std::size_t line = 0;          // line number in the catalogue (0 when typed by the user)
  // Identifiers known for the star, 0 or empty when unknown.
  int hip = 0;               // Hipparcos number
  int sao = 0;               // Smithsonian Astrophysical Observatory catalogue number
  int hd = 0;                // Henry Draper catalogue number
  int hr = 0;                // Bright Star Catalogue (Harvard Revised) number
  std::string component;     // component letter of a multiple star ("A", "B"); empty when none
  bool doubleStar = false;   // listed as a double star (Washington Double Star catalogue)
  std::string variableType;  // variability type (GCVS: "EA", "SRB", ...); empty when not variable
  std::string flamsteed;     // Flamsteed designation ("42 Sgr"); empty when none
  std::string spectralType;  // MK spectral type as catalogued ("K0/1III+A/F"); empty when unknown
  std::optional<double> bMinusV;         // B-V colour index, magnitudes
  std::optional<double> variableMaxMag;  // brightest V of a variable (GCVS), magnitudes
  std::optional<double> variableMinMag;  // faintest V of a variable (GCVS), magnitudes
  bool variableMinIsLimit = false;       // the star goes fainter than variableMinMag
  // The pair's measure in the Washington Double Star catalogue.
  std::string wds;                     // WDS designation ("17209-2721"); empty when none
  std::string discoverer;              // discoverer code and number ("β 127"); may be empty
  int wdsYear = 0;                     // year of the measure, 0 when unknown
  std::optional<double> wdsThetaDeg;   // position angle of the companion, degrees N through E
  std::optional<double> wdsRhoArcsec;  // separation, arcseconds
};

enum class LineKind { Star, Blank, Bad };

struct LineParse {
  LineKind kind = LineKind::Blank;
  StarRecord star;    // for Star
  std::string error;  // for Bad: the reason, in Portuguese
};

/// Parses one catalogue line (without its line end). Never throws.
/// Notes:
/// 1. Equinox "ICRS" and "2000" are read as ICRS (the two differ by far less
///    than the catalogue's own precision); "1950" is refused as Bad.
/// 2. Every number must be complete and finite, minutes and seconds in
///    0..60, RA below 24 h, |Dec| <= 90; a name or a designation is needed.
LineParse parseCatalogueLine(std::string_view line);

struct BadLine {
  std::size_t line;   // 1-based
  std::string error;  // Portuguese reason
};

/// The name of a star by its J2000 place: "J", right ascension hhmmss.ss,
/// declination ±ddmmss.s, both truncated (not rounded) as is usual.
std::string j2000Name(const StarRecord& star);

/// Where the built-in catalogue is read from: share/ocultacoes beside the
/// running program's bin folder (an installed copy), else the folder this
/// build was configured with, else the source tree's copy. Empty when none
/// holds the file. When `skipped` is given, the first of those places that
/// holds something other than a file (a folder, a FIFO, a link to a
/// device) is said there: "PATH ignorado: é uma pasta".
std::string builtInCataloguePath(std::string* skipped = nullptr);

/// The CRC-32 of `bytes` (ISO 3309, zlib's): the checksum the built-in
/// catalogue's header holds of every byte after the header.
std::uint32_t catalogueChecksum(std::string_view bytes);
/// The size of that header, bytes; the checksum is its last four.
inline constexpr std::size_t kCatalogueHeaderBytes = 32;

class StarCatalogue {
 public:
  StarCatalogue() = default;
  explicit StarCatalogue(std::vector<StarRecord> stars) : stars_(std::move(stars)) {}

  static StarCatalogue read(std::istream& in);
  /// The zodiacal catalogue (every star within 7 degrees of the ecliptic to
  /// V 10.5), read once per process from builtInCataloguePath(); throws
  /// EphemerisError when it is missing or damaged. A place skipped on the
  /// way is said on standard error, as a warning.
  static const StarCatalogue& builtIn();
  /// The catalogue from its binary form; throws EphemerisError on a
  /// truncated or inconsistent file, one whose checksum does not match, or
  /// one holding a star no star can be (the bounds of a user's catalogue on
  /// parallax, motion and radial velocity; V outside -1.5..10.5). The layout
  /// is in data/stars/convert.py.
  static StarCatalogue decode(std::string_view bytes);
  /// Throws EphemerisError (naming the package) when the file cannot be read.
  static StarCatalogue readFile(const std::string& path);

  const std::vector<StarRecord>& stars() const { return stars_; }
  const std::vector<BadLine>& badLines() const { return bad_; }

  /// The first star whose name, alias or designation matches, ignoring
  /// case, blanks and the form of the Greek letter ("alf Leo", "alpha Leo",
  /// "alLeo", "al Leo" all find alLeo), or whose catalogue number
  /// ("HIP 80763", "hip80763 B", "SAO 184415", "HD 148478", "HR 6134") or
  /// J2000 name matches; nullptr when none does.
  const StarRecord* find(std::string_view typed) const;
  /// Up to `count` distinct names (proper names and Bayer forms) closest to
  /// `typed` by edit distance, nearest first.
  std::vector<std::string> closestNames(std::string_view typed, std::size_t count = 5) const;

 private:
  std::vector<StarRecord> stars_;
  std::vector<BadLine> bad_;
  std::vector<std::pair<std::size_t, std::string>> aliases_;  // star index, further name
};

/// "alLeo" -> "alpha Leo", "ga-2Vel" -> "gamma-2 Vel", "omiCet" -> "omicron Cet";
/// a designation that does not start with a Greek letter comes back as it is.
std::string bayerText(std::string_view designation);
/// The same with the Greek letter itself, for HTML and UTF-8 text:
/// "psSgr" -> "ψ Sgr", "ga-2Vel" -> "γ² Vel"; other designations as they are.
std::string greekText(std::string_view designation);

/// The catalogue identifiers known for a star, in Portuguese:
/// "HIP 80763, SAO 184415, HD 148478, HR 6134, componente A, dupla, variável LC";
/// empty when none is known.
std::string identifiersText(const StarRecord& star);

/// "Elnath (beta Tau)", "Regulus (alpha Leo)", "HIP 49669"; the name alone
/// when the designation is no Bayer form or repeats the name.
std::string displayName(const StarRecord& star);

}  // namespace ocultacoes::ephemeris
