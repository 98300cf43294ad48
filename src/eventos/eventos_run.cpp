#include "eventos/eventos_run.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "companion/cli.hpp"
#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "companion/output_file.hpp"
#include "elements/element_file.hpp"
#include "ephemeris/element_fit.hpp"
#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/limb_data.hpp"
#include "eventos/body_search.hpp"
#include "eventos/prediction.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::eventos {

using sky::kDegToRad;
using sky::kRadToDeg;

namespace {

/// The ecliptic latitude (J2000.0), degrees, of a catalogue place: the
/// candidates are chosen on their catalogue places.
double eclipticLatitude(double raDeg, double decDeg) {
  double eps = sky::kObliquityJ2000Deg * kDegToRad;
  double ra = raDeg * kDegToRad;
  double dec = decDeg * kDegToRad;
  double s = std::sin(dec) * std::cos(eps) - std::cos(dec) * std::sin(eps) * std::sin(ra);
  return std::asin(std::clamp(s, -1.0, 1.0)) * kRadToDeg;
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
                        fainter == 1 ? "fraca" : "fracas", limit,
                        fainter == 1 ? "deixada" : "deixadas");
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

/// The components of the stars' systems (a Hipparcos number shared by
/// lettered components) that `stars` leaves out, fainter than its limit:
/// the search takes each as its system's companion.
std::vector<ephemeris::StarRecord> leftOutComponents(
    const std::vector<ephemeris::StarRecord>& catalogue,
    const std::vector<ephemeris::StarRecord>& stars) {
  std::set<int> hips;
  std::set<std::pair<int, std::string>> taken;
  for (const ephemeris::StarRecord& s : stars) {
    if (s.hip != 0 && !s.component.empty()) {
      hips.insert(s.hip);
      taken.emplace(s.hip, s.component);
    }
  }
  std::vector<ephemeris::StarRecord> out;
  for (const ephemeris::StarRecord& s : catalogue) {
    if (s.hip != 0 && !s.component.empty() && hips.count(s.hip) > 0 &&
        taken.emplace(s.hip, s.component).second) {
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

double effectiveMagnitudeLimit(const RunOptions& options) {
  if (options.magnitudeLimit) return *options.magnitudeLimit;
  return options.userCatalogue ? std::numeric_limits<double>::infinity() : kBuiltInMagnitudeLimit;
}

std::size_t countFainter(const std::vector<ephemeris::StarRecord>& catalogue,
                         double magnitudeLimit) {
  return static_cast<std::size_t>(
      std::count_if(catalogue.begin(), catalogue.end(), [&](const auto& s) {
        return s.magnitude > magnitudeLimit && !clusterEntry(s) &&
               std::fabs(eclipticLatitude(s.raDeg, s.decDeg)) <= ephemeris::kReachableLatitudeDeg;
      }));
}

std::vector<ephemeris::StarRecord> candidateStars(
    const std::vector<ephemeris::StarRecord>& catalogue, double magnitudeLimit) {
  std::vector<ephemeris::StarRecord> out;
  // The places already taken, hashed: a catalogue of any size is checked in
  // one pass.
  struct PlaceHash {
    std::size_t operator()(const std::pair<double, double>& p) const {
      return std::hash<double>()(p.first) ^ (std::hash<double>()(p.second) * 0x9e3779b97f4a7c15ULL);
    }
  };
  std::unordered_set<std::pair<double, double>, PlaceHash> places;
  places.reserve(catalogue.size());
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

std::string spanDeltaTText(const ephemeris::Ephemeris& eph, double fromJdUt, double toJdUt) {
  double fromTt = fromJdUt + eph.deltaTSeconds(fromJdUt) / 86400;
  double toTt = toJdUt + eph.deltaTSeconds(toJdUt) / 86400;
  double lo = elementsDeltaT(eph, fromTt);
  double hi = lo;
  for (double jd = fromTt + 1;; jd += 1) {
    double value = elementsDeltaT(eph, std::min(jd, toTt));
    lo = std::min(lo, value);
    hi = std::max(hi, value);
    if (jd >= toTt) break;
  }
  return deltaTRangeText(lo, hi);
}

RunOutcome runSearch(const RunOptions& options, const SearchProgress& progress,
                     EventWriter& writer) {
  RunOutcome outcome;
  ReportContext& context = outcome.context;
  try {
    ephemeris::Ephemeris eph(options.ephemerisFolder);
    eph.fixDeltaT(options.deltaTSeconds);
    const std::vector<ephemeris::StarRecord>& catalogue =
        options.userCatalogue ? *options.userCatalogue
                              : ephemeris::StarCatalogue::builtIn().stars();
    double limit = effectiveMagnitudeLimit(options);
    outcome.stars = candidateStars(catalogue, limit);
    std::size_t fainter = countFainter(catalogue, limit);
    // The whole span, and the day either side that the tracks reach, must
    // lie in the ephemeris files.
    for (double jd : {options.fromJdUt - 1, options.toJdUt + 1}) {
      try {
        eph.moonKm(jd);
      } catch (const ephemeris::EphemerisError& e) {
        throw companion::Failure("o intervalo " + isoUt(options.fromJdUt) + " a " +
                                 isoUt(options.toJdUt) +
                                 " sai dos arquivos de efemérides: " + e.what());
      }
    }
    // Everything the writers say before the events is known now.
    context.version = OCULTACOES_VERSION;
    context.fromJdUt = options.fromJdUt;
    context.toJdUt = options.toJdUt;
    context.sites = options.sites;
    context.sitesSource = options.sitesSource;
    context.starsDescription = starsDescription(options, outcome.stars.size(), fainter);
    context.zones = companion::SiteZones(options.sites, options.timeZone);
    context.filter = options.filter;
    context.summary = {};
    context.unsolved = 0;
    context.stampJdUt = options.stampJdUt;
    context.alarmMinutes = options.alarmMinutes;
    context.deltaTRange = spanDeltaTText(eph, options.fromJdUt, options.toJdUt);
    context.withBodies = !options.bodies.empty();

    context.apertureMm = options.apertureMm;
    const std::vector<ephemeris::StarRecord> components =
        leftOutComponents(catalogue, outcome.stars);
    SearchRequest request{outcome.stars,    context.sites,
                          options.fromJdUt, options.toJdUt,
                          options.tasks,    &ephemeris::builtInLimbGrid(),
                          nullptr,          sky::telescopeOf(options.apertureMm),
                          components};
    // The prediction of each event shown, once, for every writer, made
    // where the event is found.
    EventPredicate shownEvent = [&](const OccultationEvent& event) {
      return contactObservable(event.immersion, options.filter) ||
             contactObservable(event.emersion, options.filter);
    };
    std::unordered_set<const ConjunctionElements*> seen;
    auto deliver = [&](OccultationEvent&& event) {
      if (countEvent(event, options.filter, context.summary)) {
        if (seen.insert(event.conjunction.get()).second) {
          outcome.conjunctions.push_back(event.conjunction);
        }
        writer.event(std::move(event));
      }
    };
    // The planets' and asteroids' events, found first (they are few), go
    // in among the stars' in the same order: by immersion (C1), then site.
    SearchTracks tracks = sampleTracks(eph, options.fromJdUt, options.toJdUt);
    request.tracks = &tracks;
    std::vector<OccultationEvent> bodyEvents;
    if (!options.bodies.empty()) {
      BodySearchRequest bodies{options.bodies, context.sites, options.fromJdUt, options.toJdUt,
                               sky::telescopeOf(options.apertureMm)};
      bodyEvents = searchBodyOccultations(eph, bodies, tracks.moon, tracks.sun, shownEvent);
    }
    std::size_t nextBody = 0;
    auto siteIndex = [&](const OccultationEvent& e) { return e.site - context.sites.data(); };
    auto deliverBodiesBefore = [&](const OccultationEvent* star) {
      while (nextBody < bodyEvents.size()) {
        const OccultationEvent& b = bodyEvents[nextBody];
        if (star != nullptr && (b.immersion.julianDayUt > star->immersion.julianDayUt ||
                                (b.immersion.julianDayUt == star->immersion.julianDayUt &&
                                 siteIndex(b) > siteIndex(*star)))) {
          break;
        }
        deliver(std::move(bodyEvents[nextBody++]));
      }
    };
    writer.begin(context);
    if (!options.bodiesOnly) {
      outcome.search = searchOccultations(
          eph, request,
          [&](OccultationEvent&& event) {
            deliverBodiesBefore(&event);
            deliver(std::move(event));
          },
          progress, shownEvent);
    }
    deliverBodiesBefore(nullptr);
    context.unsolved = outcome.search.unsolved;
    writer.end();
  } catch (const ephemeris::EphemerisError& e) {
    throw companion::Failure(e.what());
  }
  return outcome;
}

void checkElementFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::error_code ignored;
  if (!std::filesystem::is_directory(folder, ignored)) {
    throw companion::Failure(
        "não foi possível criar a pasta de elementos " + folder +
        (error ? ": " + companion::systemErrorText(error.value()) : std::string()));
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw companion::Failure("a pasta de elementos " + folder +
                             " não aceita arquivos: " + companion::systemErrorText(errno));
  }
}

void writeElementFiles(const RunOutcome& outcome, const std::string& folder, bool overwrite) {
  checkElementFolder(folder);
  std::error_code error;
  // The conjunctions of the shown events, each once, in time order.
  std::vector<const ConjunctionElements*> conjunctions;
  for (const auto& c : outcome.conjunctions) {
    conjunctions.push_back(c.get());
  }
  auto instant = [](const ConjunctionElements* c) {
    return c->fitted.dateJd + c->fitted.elements.T0 / 24;
  };
  std::sort(conjunctions.begin(), conjunctions.end(), [&](const auto* a, const auto* b) {
    return instant(a) != instant(b) ? instant(a) < instant(b)
           : a->star != b->star     ? a->star < b->star
                                    : a < b;
  });
  conjunctions.erase(std::unique(conjunctions.begin(), conjunctions.end()), conjunctions.end());
  // Every name is settled and checked before the first file is written.
  // Two stars whose names give one file name on one day (Star A, star-a)
  // get -2, -3, ... rather than one replacing the other.
  std::vector<std::pair<std::string, std::string>> files;
  std::set<std::string> taken;
  for (const ConjunctionElements* k : conjunctions) {
    const ConjunctionElements& c = *k;
    std::string name =
        companion::elementsFileName(c.body.empty() ? starKey(outcome.stars[c.star]) : c.body,
                                    companion::calendarDate(c.fitted.dateJd + 0.5));
    const std::string stem = name.substr(0, name.size() - 4);  // without ".DAT"
    for (int n = 2; taken.count(name) > 0; ++n) {
      name = stem + "-" + std::to_string(n) + ".DAT";
    }
    taken.insert(name);
    std::string path = (std::filesystem::path(folder) / name).string();
    if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      throw companion::Failure(path + " já existe; use --sobrescrever");
    }
    files.emplace_back(path, formatElementFile(c.fitted.elements));
  }
  // All or nothing: each file goes through its temporary and is published;
  // a failure on the way (a full disk) removes the ones already published
  // under new names (a replaced file cannot be brought back). One file is
  // open at a time, however many there are.
  std::vector<std::string> published;
  try {
    for (const auto& [path, text] : files) {
      const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, error));
      companion::writeFileAtomically(path, text, overwrite);
      if (!existed) published.push_back(path);
    }
  } catch (...) {
    for (const std::string& path : published) {
      std::filesystem::remove(path, error);
    }
    throw;
  }
}

}  // namespace ocultacoes::eventos
