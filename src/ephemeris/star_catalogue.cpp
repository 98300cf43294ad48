#include "ephemeris/star_catalogue.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>

#include "ephemeris/ephemeris_error.hpp"

namespace ocultacoes::ephemeris {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<double> number(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The Greek letters in the catalogue's two- or three-letter abbreviations,
// with the other abbreviations and spellings users type.
struct Greek {
  const char* catalogue;
  const char* full;
  const char* common;  // the three-letter form of star atlases
};
constexpr std::array<Greek, 24> kGreek{{
    {"al", "alpha", "alf"}, {"be", "beta", "bet"},    {"ga", "gamma", "gam"},
    {"de", "delta", "del"}, {"ep", "epsilon", "eps"}, {"ze", "zeta", "zet"},
    {"et", "eta", "eta"},   {"th", "theta", "tet"},   {"io", "iota", "iot"},
    {"ka", "kappa", "kap"}, {"la", "lambda", "lam"},  {"mu", "mu", "mu"},
    {"nu", "nu", "nu"},     {"xi", "xi", "ksi"},      {"omi", "omicron", "omi"},
    {"pi", "pi", "pi"},     {"rh", "rho", "rho"},     {"si", "sigma", "sig"},
    {"ta", "tau", "tau"},   {"up", "upsilon", "ups"}, {"ph", "phi", "phi"},
    {"ch", "chi", "chi"},   {"ps", "psi", "psi"},     {"ome", "omega", "ome"},
}};

std::string lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lower case without blanks: the key of a proper name.
std::string nameKey(std::string_view text) {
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
    for (const char* form : {g.full, g.common, g.catalogue}) {
      std::string_view f(form);
      if (s.size() > f.size() && s.compare(0, f.size(), f) == 0) {
        keys.push_back(g.catalogue + s.substr(f.size()));
      }
    }
  }
  return keys;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

LineParse parseCatalogueLine(std::string_view line) {
  LineParse result;
  std::size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  if (trim(line).empty()) return result;
  result.kind = LineKind::Bad;

  std::vector<std::string_view> f;
  for (std::size_t start = 0;;) {
    std::size_t comma = line.find(',', start);
    f.push_back(trim(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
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
  if (f[2] != "ICRS" && f[2] != "2000") {
    result.error = "equinócio desconhecido: " + std::string(f[2]);
    return result;
  }
  std::array<double, 11> v{};
  static constexpr std::array<const char*, 11> kWhat{
      "AR horas",          "AR minutos",   "AR segundos",     "Dec graus",
      "Dec minutos",       "Dec segundos", "movimento em AR", "movimento em Dec",
      "velocidade radial", "paralaxe",     "magnitude"};
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::optional<double> x = number(f[3 + i]);
    if (!x) {
      result.error = std::string(kWhat[i]) + " não é um número: \"" + std::string(f[3 + i]) + "\"";
      return result;
    }
    v[i] = *x;
  }
  bool southern = !f[6].empty() && f[6].front() == '-';
  bool fieldsInRange = v[0] >= 0 && v[0] < 24 && v[1] >= 0 && v[1] < 60 && v[2] >= 0 && v[2] < 60 &&
                       std::fabs(v[3]) <= 90 && v[4] >= 0 && v[4] < 60 && v[5] >= 0 && v[5] < 60;
  double dec = (std::fabs(v[3]) + v[4] / 60 + v[5] / 3600) * (southern ? -1 : 1);
  if (!fieldsInRange || std::fabs(dec) > 90) {
    result.error = "coordenadas fora dos limites";
    return result;
  }
  result.kind = LineKind::Star;
  result.star.name = std::string(f[0]);
  result.star.designation = std::string(f[1]);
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
  for (std::size_t number = 1; std::getline(in, line); ++number) {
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
  if (catalogue.stars_.empty()) {
    throw EphemerisError("catálogo de estrelas " + path + " sem nenhuma estrela legível");
  }
  return catalogue;
}

const StarRecord* StarCatalogue::find(std::string_view typed) const {
  std::string name = nameKey(typed);
  std::vector<std::string> bayer = bayerKeys(typed);
  if (name.empty()) return nullptr;
  for (const StarRecord& star : stars_) {
    if (nameKey(star.name) == name) return &star;
  }
  for (const StarRecord& star : stars_) {
    if (star.designation.empty()) continue;
    std::string key = nameKey(star.designation);
    if (std::find(bayer.begin(), bayer.end(), key) != bayer.end()) return &star;
  }
  return nullptr;
}

std::vector<std::string> StarCatalogue::closestNames(std::string_view typed,
                                                     std::size_t count) const {
  std::string key = lower(typed);
  std::set<std::pair<std::size_t, std::string>> ranked;
  std::set<std::string> seen;
  for (const StarRecord& star : stars_) {
    for (const std::string& candidate : {star.name, bayerText(star.designation)}) {
      if (candidate.empty() || !seen.insert(candidate).second) continue;
      std::string c = lower(candidate);
      // A typed prefix of a long name counts as close.
      std::size_t distance = editDistance(key, c.substr(0, std::max(key.size(), std::size_t{1})));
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

std::string bayerText(std::string_view designation) {
  std::size_t best = 0;
  const Greek* letter = nullptr;
  for (const Greek& g : kGreek) {
    std::string_view a(g.catalogue);
    if (a.size() > best && designation.size() > a.size() && designation.substr(0, a.size()) == a) {
      best = a.size();
      letter = &g;
    }
  }
  if (letter == nullptr) return std::string(designation);
  std::string rest(designation.substr(best));
  std::string out = letter->full;
  // "-2" of a double star stays with the letter: "gamma-2 Vel".
  std::size_t i = 0;
  if (!rest.empty() && rest[0] == '-') {
    i = 1;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
  }
  if (i >= rest.size() || !std::isupper(static_cast<unsigned char>(rest[i]))) {
    return std::string(designation);  // not a Greek letter followed by a constellation
  }
  return out + rest.substr(0, i) + " " + rest.substr(i);
}

std::string displayName(const StarRecord& star) {
  std::string bayer = bayerText(star.designation);
  if (star.name.empty()) return bayer;
  if (bayer.empty() || bayer == star.designation || lower(bayer) == lower(star.name)) {
    return star.name;
  }
  return star.name + " (" + bayer + ")";
}

}  // namespace ocultacoes::ephemeris
