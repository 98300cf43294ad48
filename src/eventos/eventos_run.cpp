#include "eventos/eventos_run.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fmt/format.h>
#include <stdexcept>

#include "companion/cli.hpp"
#include "companion/iso_time.hpp"
#include "companion/output_file.hpp"
#include "elements/element_file.hpp"
#include "ephemeris/element_fit.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "eventos/sky_geometry.hpp"

namespace ocultacoes::eventos {

namespace {

/// Obliquity of the ecliptic at J2000.0, degrees: the candidates are chosen
/// on their catalogue places.
constexpr double kObliquityJ2000 = 23.4392911;

double eclipticLatitude(double raDeg, double decDeg) {
  double eps = kObliquityJ2000 * kDegToRad;
  double ra = raDeg * kDegToRad;
  double dec = decDeg * kDegToRad;
  double s = std::sin(dec) * std::cos(eps) - std::cos(dec) * std::sin(eps) * std::sin(ra);
  return std::asin(std::clamp(s, -1.0, 1.0)) * kRadToDeg;
}

std::string upperAlnum(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out.empty() ? std::string("ESTRELA") : out;
}

std::string eventDate(const TrackElements& fit) {
  return companion::formatIsoDate(companion::calendarDate(fit.dateJd + 0.5));
}

/// The star's name for a file: its name, else its designation.
std::string starKey(const ephemeris::StarRecord& star) {
  return star.name.empty() ? ephemeris::bayerText(star.designation) : star.name;
}

std::string starsDescription(const RunOptions& options, std::size_t count, std::size_t fainter) {
  std::string source = options.userCatalogue ? "do catálogo " + options.catalogueSource
                                             : std::string("do catálogo embutido");
  double limit = effectiveMagnitudeLimit(options);
  std::string text = fmt::format("{} {} {}", count, count == 1 ? "estrela" : "estrelas", source);
  if (std::isfinite(limit)) text += fmt::format(", até a magnitude {:g}", limit);
  text += fmt::format(", a até {:g} graus da eclíptica", ephemeris::kReachableLatitudeDeg);
  if (fainter > 0) {
    text += fmt::format(" ({} mais {} que a magnitude {:g} {} de fora)", fainter,
                        fainter == 1 ? "fraca" : "fracas", limit, fainter == 1 ? "deixada" : "deixadas");
  }
  return text;
}

/// A catalogue entry that is a cluster's centre rather than a star: a
/// Messier designation (the catalogue of the ephemeris package lists the
/// Praesepe cluster, M44, near the ecliptic).
bool clusterEntry(const ephemeris::StarRecord& s) {
  const std::string& d = s.designation;
  return d.size() > 1 && d[0] == 'M' &&
         std::all_of(d.begin() + 1, d.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

double effectiveMagnitudeLimit(const RunOptions& options) {
  if (options.magnitudeLimit) return *options.magnitudeLimit;
  return options.userCatalogue ? std::numeric_limits<double>::infinity() : kBuiltInMagnitudeLimit;
}

std::size_t countFainter(const std::vector<ephemeris::StarRecord>& catalogue, double magnitudeLimit) {
  return static_cast<std::size_t>(std::count_if(catalogue.begin(), catalogue.end(), [&](const auto& s) {
    return s.magnitude > magnitudeLimit && !clusterEntry(s) &&
           std::fabs(eclipticLatitude(s.raDeg, s.decDeg)) <= ephemeris::kReachableLatitudeDeg;
  }));
}

std::vector<ephemeris::StarRecord> candidateStars(const std::vector<ephemeris::StarRecord>& catalogue,
                                          double magnitudeLimit) {
  std::vector<ephemeris::StarRecord> out;
  for (const ephemeris::StarRecord& s : catalogue) {
    if (!(s.magnitude <= magnitudeLimit) || clusterEntry(s) ||
        std::fabs(eclipticLatitude(s.raDeg, s.decDeg)) > ephemeris::kReachableLatitudeDeg) {
      continue;
    }
    bool seen = std::any_of(out.begin(), out.end(), [&](const ephemeris::StarRecord& k) {
      return k.raDeg == s.raDeg && k.decDeg == s.decDeg;
    });
    if (!seen) {
      out.push_back(s);
    }
  }
  return out;
}

RunOutcome runSearch(const RunOptions& options,
                     const std::function<void(double, const std::string&)>& progress) {
  RunOutcome outcome;
  std::size_t fainter = 0;
  try {
    ephemeris::Ephemeris eph(options.ephemerisFolder);
    eph.fixDeltaT(options.deltaTSeconds);
    const std::vector<ephemeris::StarRecord>& catalogue =
        options.userCatalogue ? *options.userCatalogue : ephemeris::StarCatalogue::builtIn().stars();
    double limit = effectiveMagnitudeLimit(options);
    outcome.stars = candidateStars(catalogue, limit);
    fainter = countFainter(catalogue, limit);
    // The whole span, and the day either side that the tracks reach, must
    // lie in the ephemeris files.
    for (double jd : {options.fromJdUt - 1, options.toJdUt + 1}) {
      try {
        eph.moonKm(jd);
      } catch (const ephemeris::EphemerisError& e) {
        throw companion::Failure("o intervalo " + isoUt(options.fromJdUt) + " a " +
                                 isoUt(options.toJdUt) + " sai dos arquivos de efemérides: " +
                                 e.what());
      }
    }
    SearchRequest request{outcome.stars, options.sites, options.fromJdUt, options.toJdUt};
    outcome.search = searchOccultations(eph, request, progress);
  } catch (const ephemeris::EphemerisError& e) {
    throw companion::Failure(e.what());
  }

  ReportContext& context = outcome.context;
  for (std::size_t i : applyFilter(outcome.search.events, options.filter, context.summary)) {
    outcome.shown.push_back(outcome.search.events[i]);
    outcome.shownConjunction.push_back(outcome.search.conjunctionOfEvent[i]);
  }
  context.version = OCULTACOES_VERSION;
  context.fromJdUt = options.fromJdUt;
  context.toJdUt = options.toJdUt;
  context.sites = options.sites;
  context.sitesSource = options.sitesSource;
  context.starsDescription = starsDescription(options, outcome.stars.size(), fainter);
  context.utcOffsetMinutes = options.utcOffsetMinutes;
  context.filter = options.filter;
  context.unsolved = outcome.search.unsolved;
  context.stampJdUt = options.stampJdUt;
  return outcome;
}

void writeElementFiles(const RunOutcome& outcome, const std::string& folder, bool overwrite) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    throw companion::Failure("não foi possível criar a pasta de elementos " + folder);
  }
  std::vector<std::size_t> conjunctions = outcome.shownConjunction;
  std::sort(conjunctions.begin(), conjunctions.end());
  conjunctions.erase(std::unique(conjunctions.begin(), conjunctions.end()), conjunctions.end());
  // Every name is checked before the first file is written, so that a
  // refusal leaves nothing behind.
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t k : conjunctions) {
    const ConjunctionElements& c = outcome.search.conjunctions[k];
    std::string name = upperAlnum(starKey(outcome.stars[c.star])) + "-" + eventDate(c.fitted) + ".DAT";
    std::string path = (std::filesystem::path(folder) / name).string();
    if (!overwrite && std::filesystem::exists(path)) {
      throw companion::Failure(path + " já existe; use --sobrescrever");
    }
    files.emplace_back(path, formatElementFile(c.fitted.elements));
  }
  for (const auto& [path, text] : files) {
    companion::writeFileAtomically(path, text, overwrite);
  }
}

}  // namespace ocultacoes::eventos
