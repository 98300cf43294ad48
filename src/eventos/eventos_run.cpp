#include "eventos/eventos_run.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <stdexcept>
#include <unordered_set>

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

std::string starsDescription(const RunOptions& options, std::size_t count) {
  std::string source = options.userCatalogue ? "do catálogo " + options.catalogueSource
                                             : std::string("do catálogo embutido");
  return fmt::format("{} {} {}, até a magnitude {:g}, a até {:g} graus da eclíptica", count,
                     count == 1 ? "estrela" : "estrelas", source, options.magnitudeLimit,
                     ephemeris::kReachableLatitudeDeg);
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

std::vector<ephemeris::StarRecord> candidateStars(const std::vector<ephemeris::StarRecord>& catalogue,
                                          double magnitudeLimit) {
  std::vector<ephemeris::StarRecord> out;
  // The places already taken, hashed: a catalogue of any size is checked in
  // one pass.
  struct PlaceHash {
    std::size_t operator()(const std::pair<double, double>& p) const {
      return std::hash<double>()(p.first) ^ (std::hash<double>()(p.second) * 0x9e3779b97f4a7c15ULL);
    }
  };
  std::unordered_set<std::pair<double, double>, PlaceHash> places;
  for (const ephemeris::StarRecord& s : catalogue) {
    if (!(s.magnitude <= magnitudeLimit) || clusterEntry(s) ||
        std::fabs(eclipticLatitude(s.raDeg, s.decDeg)) > ephemeris::kReachableLatitudeDeg) {
      continue;
    }
    // +0.0 folds -0 onto 0, which compare equal.
    if (places.emplace(s.raDeg + 0.0, s.decDeg + 0.0).second) {
      out.push_back(s);
    }
  }
  return out;
}

RunOutcome runSearch(const RunOptions& options,
                     const std::function<void(double, const std::string&)>& progress) {
  RunOutcome outcome;
  try {
    ephemeris::Ephemeris eph(options.ephemerisFolder);
    if (options.userCatalogue) {
      outcome.stars = candidateStars(*options.userCatalogue, options.magnitudeLimit);
    } else {
      ephemeris::StarCatalogue catalogue = ephemeris::StarCatalogue::readFile(eph.cataloguePath());
      outcome.stars = candidateStars(catalogue.stars(), options.magnitudeLimit);
    }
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
    outcome.context.sites = options.sites;
    SearchRequest request{outcome.stars, outcome.context.sites, options.fromJdUt, options.toJdUt,
                          options.tasks};
    FilterSummary& counts = outcome.context.summary;
    counts = {};
    outcome.search = searchOccultations(
        eph, request,
        [&](OccultationEvent&& event) {
          if (countEvent(event, options.filter, counts)) {
            outcome.shown.push_back(std::move(event));
          }
        },
        progress);
  } catch (const ephemeris::EphemerisError& e) {
    throw companion::Failure(e.what());
  }

  ReportContext& context = outcome.context;
  context.version = OCULTACOES_VERSION;
  context.fromJdUt = options.fromJdUt;
  context.toJdUt = options.toJdUt;
  context.sitesSource = options.sitesSource;
  context.starsDescription = starsDescription(options, outcome.stars.size());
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
  // The conjunctions of the shown events, each once, in time order.
  std::vector<const ConjunctionElements*> conjunctions;
  for (const OccultationEvent& e : outcome.shown) {
    conjunctions.push_back(e.conjunction.get());
  }
  auto instant = [](const ConjunctionElements* c) {
    return c->fitted.dateJd + c->fitted.elements.T0 / 24;
  };
  std::sort(conjunctions.begin(), conjunctions.end(), [&](const auto* a, const auto* b) {
    return instant(a) != instant(b) ? instant(a) < instant(b)
                                    : a->star != b->star ? a->star < b->star : a < b;
  });
  conjunctions.erase(std::unique(conjunctions.begin(), conjunctions.end()), conjunctions.end());
  // Every name is checked before the first file is written, so that a
  // refusal leaves nothing behind.
  std::vector<std::pair<std::string, std::string>> files;
  for (const ConjunctionElements* k : conjunctions) {
    const ConjunctionElements& c = *k;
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
