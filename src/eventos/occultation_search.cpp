#include "eventos/occultation_search.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "companion/iso_time.hpp"
#include "ephemeris/element_fit.hpp"
#include "eventos/conjunction_search.hpp"
#include "eventos/prediction.hpp"
#include "eventos/sampled_track.hpp"
#include "geometry/altitude.hpp"
#include "geometry/plane_state.hpp"
#include "local/local_circumstances.hpp"
#include "sky/angles.hpp"

namespace ocultacoes::eventos {

using sky::illuminatedFraction;
using sky::kDegToRad;
using sky::kRadToDeg;
using sky::limbAt;
using sky::siteVector;
using sky::trueAltitude;

namespace {

using ephemeris::Vec3;

/// Beyond the span, days: a site's contacts lie within a few hours (about
/// four at the most) of the geocentric conjunction, so conjunctions up to
/// this far outside can still give an immersion inside.
constexpr double kConjunctionPadDays = 0.25;
/// Largest factor by which the core's altitude scale pushes a site outward
/// on the plane: f cos(h), with h the true altitude, peaks just below the
/// horizon, at 1 + 267e-6 for h = -0.43 degrees.
constexpr double kLargestScale = 1.00027;
/// Room for the interpolated Moon (metres), the star's interpolated
/// direction (3 arcseconds, 6 km at the Moon) and the golden section:
/// 0.005 Earth radii is 32 km.
constexpr double kReachMargin = 0.005;

/// The test of a site against a conjunction's track. The axis is the
/// parabola through the track at the conjunction and this many hours either
/// side (the Moon's path departs from it by 2e-4 Earth radii within three
/// hours, 2e-3 within six)...
constexpr double kTrackNodeHours = 1.5;
/// ...sampled this often, hours, and an interval where the site may come
/// near sampled again this many times as often...
constexpr double kSiteStepHours = 0.2;
constexpr int kFineSteps = 5;
/// ...and a site that comes within the shadow's radius and this much of it
/// may see the occultation, Earth radii (64 km): room for the parabola, the
/// unaberrated plane (20 arcseconds of turn, 1e-4), the altitude scale
/// (3e-4), the star's interpolated direction (1e-3) and the fit (1e-4).
constexpr double kSiteMargin = 0.01;
/// Below the horizon the core's altitude scale f grows (to 1.18 at the
/// nadir) and moves the site outward on the plane by (f - 1) rho cos(h):
/// at most 0.0406 rho, at h = -62 degrees. Where the star may be below
/// the horizon within an interval (the sine of its altitude under this at
/// an end: the altitude changes by 3 degrees at the most in an interval)
/// the coarse test allows that much more; the fine test the scale's own
/// push at each sample.
constexpr double kFarPush = 0.0406;
constexpr double kLowSine = 0.06;
/// How fast a site, scaled as the core scales it, can move on the plane,
/// Earth radii per hour per unit of rho: the Earth's turning (0.2626
/// radians per hour) times the largest scale (1.177), and the scale's own
/// change as the altitude changes (|df/dh| cos(h) <= 0.0014 per degree,
/// 15.04 degrees per hour), rounded up.
constexpr double kSiteSpeedPerRho = 0.331;
/// Sidereal degrees per TT hour.
constexpr double kSiderealDegPerHour = 360.98564736629 / 24;
/// No contact lies farther than this from its geocentric conjunction, days
/// (a few hours at the most): the events are held until every later find
/// must come after them.
constexpr double kOrderMarginDays = 0.5;
/// Conjunctions handed to each thread in one batch.
constexpr std::size_t kBatchPerTask = 32;

/// What a conjunction's sites share.
struct SharedGeometry {
  double obliquityDeg;
  double starRaDeg;
};

void toRaDec(Vec3 v, double& raDeg, double& decDeg) {
  raDeg = std::atan2(v.y, v.x) * kRadToDeg;
  decDeg = std::asin(std::clamp(v.z / norm(v), -1.0, 1.0)) * kRadToDeg;
}

/// The local sidereal time (degrees, east longitude) of an instant t of the
/// elements: the core's hour angle of the star plus its right ascension.
double localSidereal(const ElementSet& e, double t, const ObserverSite& site, double starRaDeg) {
  return hourAngleDeg(e, site.longitude, t) + starRaDeg;
}

/// What a contact's visibility estimate takes of the star and the telescope.
struct StarSeen {
  double magnitude;                // V
  std::optional<double> colourBV;  // B - V, none when unknown
  const sky::Telescope& telescope;
};

ContactView viewContact(const LocalInstant& at, const TrackElements& fit, const ObserverSite& site,
                        const SharedGeometry& shared, const SampledTrack& moon,
                        const SampledTrack& sun, const StarSeen& star) {
  const ElementSet& e = fit.elements;
  double jdTt = fit.dateJd + (e.T0 + at.t) / 24;
  double lst = localSidereal(e, at.t, site, shared.starRaDeg);
  Vec3 sunKm = sun.at(jdTt);
  Vec3 moonKm = moon.at(jdTt);
  Vec3 siteKm = ephemeris::kEarthRadiusKm * siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
  double sunRa = 0;
  double sunDec = 0;
  toRaDec(sunKm, sunRa, sunDec);
  ContactView view{};
  view.julianDayUt = fit.dateJd + at.ut / 24;
  view.positionAngle = at.positionAngle;
  view.starAltitude = at.apparentAlt;
  view.trueStarAltitude = at.trueAlt;
  view.sunAltitude = trueAltitude(sunRa, sunDec, site.latitude, lst);
  sky::ContactSky contact =
      sky::contactSkyOf(moonKm, sunKm, siteKm, site.latitude, lst, view.sunAltitude,
                        view.starAltitude, at.positionAngle, star.colourBV);
  view.limb = contact.limb;
  view.visibility = sky::estimateContact(contact, star.magnitude, star.telescope);
  return view;
}

/// The sky of a conjunction's predictions: the Moon and the Sun from the
/// search's tracks (within metres of the ephemeris), the sidereal time
/// from the elements' hour angle (as the contacts' altitudes take it), and
/// the obliquity and nutation of the hour of T0 (they change by less than
/// 0.001 arcseconds in the hours of a conjunction).
class TrackSky final : public PredictionSky {
 public:
  TrackSky(const SampledTrack& moon, const SampledTrack& sun, const ElementSet& e, double starRaDeg,
           double obliquityDeg, double nutationDeg)
      : moon_(moon),
        sun_(sun),
        e_(e),
        starRaDeg_(starRaDeg),
        obliquityDeg_(obliquityDeg),
        nutationDeg_(nutationDeg) {}
  Vec3 moonKm(double jdTt) const override { return moon_.at(jdTt); }
  Vec3 sunKm(double jdTt) const override { return sun_.at(jdTt); }
  double localSiderealDeg(double, double t, const companion::GeoSite& site) const override {
    return hourAngleDeg(e_, 0.0 - site.longitudeEast, t) + starRaDeg_;
  }
  double obliquityDeg(double) const override { return obliquityDeg_; }
  double nutationLongitudeDeg(double) const override { return nutationDeg_; }

 private:
  const SampledTrack& moon_;
  const SampledTrack& sun_;
  const ElementSet& e_;
  double starRaDeg_, obliquityDeg_, nutationDeg_;
};

/// A conjunction waiting for its sites, with what the test of the sites
/// needs from the ephemeris.
struct Pending {
  Conjunction conjunction;
  std::size_t sequence;  // order of finding, for ties
  Vec3 star;             // unaberrated direction at the conjunction
  double siderealDeg;    // Greenwich apparent sidereal time at the conjunction's UT
};

/// A site as the test of the sites needs it.
struct SiteTerms {
  double rhoCosPhi, rhoSinPhi;
  double cosLongitude, sinLongitude;  // of the west longitude
  double sinLatitude, cosLatitude;    // geodetic
  double rho;
};

/// The sites of `sites` that may see the conjunction (see searchOccultations).
std::vector<std::uint32_t> sitesInReach(const Pending& p, const SampledTrack& moon,
                                        const std::vector<SiteTerms>& sites, double largestRho) {
  const Vec3 s = p.star;
  double a = std::atan2(s.y, s.x);
  double d = std::asin(std::clamp(s.z, -1.0, 1.0));
  double sinD = std::sin(d);
  double cosD = std::cos(d);
  Vec3 east{-std::sin(a), std::cos(a), 0};
  Vec3 north{-sinD * std::cos(a), -sinD * std::sin(a), cosD};
  double tc = p.conjunction.julianDayTt;
  auto plane = [&](double hours, double& x, double& y) {
    Vec3 m = (1 / ephemeris::kEarthRadiusKm) * moon.at(tc + hours / 24);
    x = dot(m, east);
    y = dot(m, north);
  };
  double xm = 0, ym = 0, x0 = 0, y0 = 0, xp = 0, yp = 0;
  plane(-kTrackNodeHours, xm, ym);
  plane(0, x0, y0);
  plane(kTrackNodeHours, xp, yp);
  const double h = kTrackNodeHours;
  double x1 = (xp - xm) / (2 * h), y1 = (yp - ym) / (2 * h);
  double x2 = (xp - 2 * x0 + xm) / (2 * h * h), y2 = (yp - 2 * y0 + ym) / (2 * h * h);
  auto axisAt = [&](double tau, double& x, double& y) {
    x = x0 + tau * (x1 + tau * x2);
    y = y0 + tau * (y1 + tau * y2);
  };

  const double speed = kMaxAxisSpeed / 24 + kSiteSpeedPerRho * largestRho;
  const double between = speed * kSiteStepHours / 2;
  const double threshold = ephemeris::kMoonRadius + kSiteMargin + between;
  // The samples where the axis is near enough the Earth for any site, and
  // one more either side.
  const double bound = largestRho * kLargestScale + threshold + between;
  constexpr int kMostSteps = 120;
  auto outermost = [&](int direction) {
    int k = 0;
    while (std::abs(k) < kMostSteps) {
      k += direction;
      double x = 0, y = 0;
      axisAt(k * kSiteStepHours, x, y);
      if (std::hypot(x, y) > bound) {
        break;
      }
    }
    return k;
  };
  int kFirst = outermost(-1);
  int kLast = outermost(+1);
  std::size_t count = static_cast<std::size_t>(kLast - kFirst + 1);
  std::vector<double> px(count), py(count), cosA(count), sinA(count);
  // The Greenwich hour angle of the star, turning evenly: its cosine and
  // sine by repeated rotation.
  double angle0 = (p.siderealDeg + kSiderealDegPerHour * kFirst * kSiteStepHours) * kDegToRad - a;
  double turn = kSiderealDegPerHour * kSiteStepHours * kDegToRad;
  double c = std::cos(angle0), sn = std::sin(angle0);
  const double cosTurn = std::cos(turn), sinTurn = std::sin(turn);
  // Across the track: the axis stays in a band of this normal, and a site
  // in a band of its own whatever the hour; bands apart by more than the
  // threshold never meet.
  double across = std::hypot(x1, y1);
  double nx = across > 0 ? -y1 / across : 0;
  double ny = across > 0 ? x1 / across : 1;
  double axisLow = 1e300, axisHigh = -1e300;
  for (std::size_t i = 0; i < count; ++i) {
    double tau = (kFirst + static_cast<int>(i)) * kSiteStepHours;
    axisAt(tau, px[i], py[i]);
    double normal = nx * px[i] + ny * py[i];
    axisLow = std::min(axisLow, normal);
    axisHigh = std::max(axisHigh, normal);
    cosA[i] = c;
    sinA[i] = sn;
    double nextC = c * cosTurn - sn * sinTurn;
    sn = sn * cosTurn + c * sinTurn;
    c = nextC;
  }
  const double sway = std::sqrt(nx * nx + ny * ny * sinD * sinD);
  const double fineStep = kSiteStepHours / kFineSteps;
  const double fineThreshold = ephemeris::kMoonRadius + kSiteMargin + speed * fineStep / 2;
  // The site's distance from the axis at hours tau from the conjunction,
  // less the altitude scale's push outward there.
  auto distanceAt = [&](const SiteTerms& site, double tau) {
    double x = 0, y = 0;
    axisAt(tau, x, y);
    double h = (p.siderealDeg + kSiderealDegPerHour * tau) * kDegToRad - a;
    double cosH = std::cos(h) * site.cosLongitude + std::sin(h) * site.sinLongitude;
    double sinH = std::sin(h) * site.cosLongitude - std::cos(h) * site.sinLongitude;
    double xi = site.rhoCosPhi * sinH;
    double eta = site.rhoSinPhi * cosD - site.rhoCosPhi * sinD * cosH;
    double sine = std::clamp(site.sinLatitude * sinD + site.cosLatitude * cosD * cosH, -1.0, 1.0);
    double push =
        (altitudeScale(std::asin(sine) * kRadToDeg) - 1) * site.rho * std::sqrt(1 - sine * sine);
    return std::sqrt((x - xi) * (x - xi) + (y - eta) * (y - eta)) - push;
  };
  std::vector<std::uint32_t> reached;
  for (std::size_t k = 0; k < sites.size(); ++k) {
    const SiteTerms& site = sites[k];
    double middle = ny * site.rhoSinPhi * cosD;
    double swing = site.rhoCosPhi * sway;
    if (middle - swing > axisHigh + threshold + kFarPush * site.rho ||
        middle + swing < axisLow - threshold - kFarPush * site.rho) {
      continue;
    }
    double previous = 0;
    bool previousLow = false;
    bool near = false;
    for (std::size_t i = 0; i < count && !near; ++i) {
      double cosH = cosA[i] * site.cosLongitude + sinA[i] * site.sinLongitude;
      double sinH = sinA[i] * site.cosLongitude - cosA[i] * site.sinLongitude;
      double xi = site.rhoCosPhi * sinH;
      double eta = site.rhoSinPhi * cosD - site.rhoCosPhi * sinD * cosH;
      double q = std::sqrt((px[i] - xi) * (px[i] - xi) + (py[i] - eta) * (py[i] - eta));
      bool low = site.sinLatitude * sinD + site.cosLatitude * cosD * cosH < kLowSine;
      double push = low || previousLow ? kFarPush * site.rho : 0;
      if (i > 0 && (previous + q) / 2 - push <= threshold) {
        // A closer look at this interval.
        double tau0 = (kFirst + static_cast<int>(i) - 1) * kSiteStepHours;
        double before = distanceAt(site, tau0);
        for (int f = 1; f <= kFineSteps && !near; ++f) {
          double after = distanceAt(site, tau0 + f * fineStep);
          near = (before + after) / 2 <= fineThreshold;
          before = after;
        }
      }
      previous = q;
      previousLow = low;
    }
    if (near) {
      reached.push_back(static_cast<std::uint32_t>(k));
    }
  }
  return reached;
}

/// Runs `work(i)` for i in [0, count) on up to `tasks` threads.
template <typename Work>
void forEach(std::size_t count, int tasks, const Work& work) {
  std::size_t threads = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(tasks, 1)));
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
    }
    return;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto run = [&] {
    try {
      for (std::size_t i = next++; i < count && !failed; i = next++) {
        work(i);
      }
    } catch (...) {
      if (!failed.exchange(true)) {
        failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) {
    pool.emplace_back(run);
  }
  run();
  for (std::thread& t : pool) {
    t.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

/// An event waiting for its turn.
struct Ordered {
  double immersion;
  std::size_t site;
  std::size_t sequence;
  OccultationEvent event;
};

/// Its place in the order, and where it is kept meanwhile.
struct Turn {
  double immersion;
  std::size_t site;
  std::size_t sequence;
  std::size_t slot;
};

template <typename A, typename B>
bool later(const A& a, const B& b) {
  if (a.immersion != b.immersion) {
    return a.immersion > b.immersion;
  }
  if (a.site != b.site) {
    return a.site > b.site;
  }
  return a.sequence > b.sequence;
}

/// Values of the library at instants of a grid (whole hours, the Moon's
/// samples), each got once while the search is near it. Nearby conjunctions
/// share them: the fits of one hour ask for the same instants.
template <typename Value>
class InstantCache {
 public:
  /// The value made at the first instant asked for with this key.
  template <typename Make>
  const Value& get(long long key, double jd, const Make& make) {
    auto found = values_.find(key);
    if (found == values_.end()) {
      found = values_.emplace(key, Entry{jd, make(jd)}).first;
    }
    return found->second.value;
  }
  void dropBefore(double jd) {
    std::erase_if(values_, [&](const auto& entry) { return entry.second.jd < jd; });
  }

 private:
  struct Entry {
    double jd;
    Value value;
  };
  std::unordered_map<long long, Entry> values_;
};

/// The whole hour of an instant (JD) that lies on one, as a key.
long long hourKey(double jd) {
  return std::llround(jd * 24);
}

}  // namespace

SearchTracks sampleTracks(const ephemeris::Ephemeris& eph, double fromJdUt, double toJdUt) {
  double searchFrom = fromJdUt + eph.deltaTSeconds(fromJdUt) / 86400 - kConjunctionPadDays;
  double searchTo = toJdUt + eph.deltaTSeconds(toJdUt) / 86400 + kConjunctionPadDays;
  return {
      SampledTrack([&](double jd) { return eph.moonKm(jd); }, searchFrom, searchTo, kMoonStepDays),
      SampledTrack([&](double jd) { return eph.sunKm(jd); }, searchFrom, searchTo, kSunStepDays)};
}

SearchSummary searchOccultations(const ephemeris::Ephemeris& eph, const SearchRequest& request,
                                 const EventSink& sink, const SearchProgress& progress,
                                 const EventPredicate& predict) {
  SearchSummary summary;
  auto report = [&](std::size_t done, std::size_t total, const std::string& unit) {
    if (progress) {
      progress(std::min(done, total), total, unit);
    }
  };

  std::vector<ObserverSite> sites;
  std::vector<SiteTerms> terms;
  double largestRho = 1;
  for (const companion::GeoSite& g : request.sites) {
    sites.push_back(companion::toObserverSite(g));
    const ObserverSite& o = sites.back();
    largestRho = std::max(largestRho, std::hypot(o.rhoCosPhi, o.rhoSinPhi));
    double west = o.longitude * kDegToRad;
    terms.push_back({o.rhoCosPhi, o.rhoSinPhi, std::cos(west), std::sin(west), std::sin(o.latRad),
                     std::cos(o.latRad), std::hypot(o.rhoCosPhi, o.rhoSinPhi)});
  }
  double reach = kLargestScale * largestRho + ephemeris::kMoonRadius + kReachMargin;

  double fromTt = request.fromJdUt + eph.deltaTSeconds(request.fromJdUt) / 86400;
  double toTt = request.toJdUt + eph.deltaTSeconds(request.toJdUt) / 86400;
  double searchFrom = fromTt - kConjunctionPadDays;
  double searchTo = toTt + kConjunctionPadDays;

  report(0, 0, "efemérides da Lua e do Sol");
  std::optional<SearchTracks> ownTracks;
  if (request.tracks == nullptr) {
    ownTracks.emplace(sampleTracks(eph, request.fromJdUt, request.toJdUt));
  }
  const SearchTracks& tracks = request.tracks != nullptr ? *request.tracks : *ownTracks;
  const SampledTrack& moon = tracks.moon;
  const SampledTrack& sun = tracks.sun;

  std::vector<ephemeris::StarRecord> stars(request.stars.begin(), request.stars.end());
  ConjunctionScreen screen(moon, eph, stars, searchFrom, searchTo, reach);

  struct Names {
    std::string plain, designation, label;
  };
  // A star's names, made on this thread the first time a site may see it.
  std::vector<Names> names(stars.size());
  std::vector<bool> named(stars.size(), false);
  auto nameStar = [&](std::size_t s) {
    if (named[s]) {
      return;
    }
    const ephemeris::StarRecord& star = stars[s];
    std::string bayer = star.designation.empty() ? "" : ephemeris::bayerText(star.designation);
    std::string plain = star.name.empty() ? bayer : star.name;
    names[s] = {plain, bayer == plain ? "" : bayer, ephemeris::displayName(star)};
    named[s] = true;
  };

  // The Greenwich sidereal time at the UT of a TT instant, from its values
  // at the Moon's samples (it turns evenly between them but for the
  // equation of the equinoxes, which changes by microseconds in 6 hours).
  InstantCache<double> siderealAtSample;
  auto siderealAt = [&](double jdTt) {
    double u = (jdTt - moon.origin()) / moon.stepDays();
    double cell = std::floor(u);
    auto value = [&](double k) {
      return siderealAtSample.get(
          std::llround(k), moon.origin() + moon.stepDays() * k,
          [&](double jd) { return eph.siderealTimeDeg(jd - eph.deltaTSeconds(jd) / 86400); });
    };
    double a = value(cell);
    double turned = value(cell + 1) - a;
    double expected = kSiderealDegPerHour * 24 * moon.stepDays();
    turned += 360 * std::round((expected - turned) / 360);
    return a + (u - cell) * turned;
  };

  InstantCache<ephemeris::PlaceFrame> frames;
  InstantCache<std::pair<double, double>> sidereal;
  InstantCache<double> obliquity;
  InstantCache<double> nutation;
  // The events not yet delivered: kept in slots, their turns in a heap
  // (earliest on top), so that the heap moves only the small turns.
  std::vector<OccultationEvent> kept;
  std::vector<std::size_t> freeSlots;
  std::vector<Turn> turns;
  auto later = [](const Turn& a, const Turn& b) { return ocultacoes::eventos::later(a, b); };
  bool emitted = false;
  Turn last{0, 0, 0, 0};
  auto emitBefore = [&](double jdUt) {
    while (!turns.empty() && turns.front().immersion < jdUt) {
      std::pop_heap(turns.begin(), turns.end(), later);
      Turn next = turns.back();
      turns.pop_back();
      if (emitted && later(last, next)) {
        throw std::logic_error("occultation found after a later one was delivered");
      }
      last = next;
      emitted = true;
      ++summary.events;
      sink(std::move(kept[next.slot]));
      kept[next.slot] = {};
      freeSlots.push_back(next.slot);
    }
  };
  auto hold = [&](Ordered&& o) {
    std::size_t slot = kept.size();
    if (freeSlots.empty()) {
      kept.push_back(std::move(o.event));
    } else {
      slot = freeSlots.back();
      freeSlots.pop_back();
      kept[slot] = std::move(o.event);
    }
    turns.push_back({o.immersion, o.site, o.sequence, slot});
    std::push_heap(turns.begin(), turns.end(), later);
  };

  std::vector<Pending> pending;  // sorted by instant, then star
  std::size_t sequence = 0;
  std::size_t batchSize = kBatchPerTask * static_cast<std::size_t>(std::max(request.tasks, 1));
  for (std::size_t piece = 0; piece < screen.pieces(); ++piece) {
    std::vector<Conjunction> found = screen.search(piece);
    summary.conjunctions += found.size();
    std::vector<Pending> fresh;
    for (const Conjunction& c : found) {
      fresh.push_back(
          {c, sequence++, screen.starDirection(c.star, c.julianDayTt), siderealAt(c.julianDayTt)});
    }
    std::vector<Pending> merged;
    auto earlier = [](const Pending& a, const Pending& b) {
      return a.conjunction.julianDayTt < b.conjunction.julianDayTt ||
             (a.conjunction.julianDayTt == b.conjunction.julianDayTt && a.sequence < b.sequence);
    };
    std::merge(pending.begin(), pending.end(), fresh.begin(), fresh.end(),
               std::back_inserter(merged), earlier);
    pending = std::move(merged);

    double laterFrom = screen.laterFrom(piece);
    std::size_t ready = 0;
    while (ready < pending.size() && pending[ready].conjunction.julianDayTt < laterFrom) {
      ++ready;
    }
    for (std::size_t begin = 0; begin < ready; begin += batchSize) {
      std::size_t end = std::min(ready, begin + batchSize);
      std::size_t count = end - begin;
      // The sites each conjunction may reach.
      std::vector<std::vector<std::uint32_t>> reached(count);
      forEach(count, request.tasks, [&](std::size_t i) {
        reached[i] = sitesInReach(pending[begin + i], moon, terms, largestRho);
      });
      // What the fits take from the library, on this thread.
      struct Inputs {
        const ephemeris::PlaceFrame* first = nullptr;
        const ephemeris::PlaceFrame* last = nullptr;
        double firstJd = 0, lastJd = 0;  // the instants the places are for
        double firstSidereal = 0, lastSidereal = 0, deltaT = 0, obliquity = 0, nutation = 0;
      };
      std::vector<Inputs> inputs(count);
      for (std::size_t i = 0; i < count; ++i) {
        if (reached[i].empty()) {
          continue;
        }
        const Conjunction& c = pending[begin + i].conjunction;
        nameStar(c.star);
        FitSpan span = fitSpanOf(c);
        auto frame = [&](double jd) { return eph.placeFrame(jd); };
        // The sidereal time of an hour, carried to the instant asked for
        // (they differ in the last bits at most).
        auto turn = [&](double jd) {
          const auto& [at, value] = sidereal.get(hourKey(jd), jd, [&](double j) {
            return std::pair{j, eph.siderealTimeDeg(j)};
          });
          return value + kSiderealDegPerHour * 24 * (jd - at);
        };
        ephemeris::FitEpoch epoch = ephemeris::fitEpochOf(c.julianDayTt);
        double t0Jd = epoch.jdDay + epoch.T0 / 24;
        inputs[i] = {
            &frames.get(hourKey(span.firstJd), span.firstJd, frame),
            &frames.get(hourKey(span.lastJd), span.lastJd, frame),
            span.firstJd,
            span.lastJd,
            turn(span.firstJd),
            turn(span.lastJd),
            elementsDeltaT(eph, c.julianDayTt),
            obliquity.get(hourKey(t0Jd), t0Jd, [&](double jd) { return eph.obliquityDeg(jd); }),
            predict ? nutation.get(hourKey(t0Jd), t0Jd,
                                   [&](double jd) { return eph.nutationLongitudeDeg(jd); })
                    : 0.0};
        ++summary.fitted;
      }
      // The elements and the sites' local circumstances.
      std::vector<std::vector<Ordered>> events(count);
      std::vector<int> unsolved(count, 0);
      forEach(count, request.tasks, [&](std::size_t i) {
        if (reached[i].empty()) {
          return;
        }
        const Pending& p = pending[begin + i];
        const Conjunction& c = p.conjunction;
        const ephemeris::StarRecord& star = stars[c.star];
        FitInputs fitInputs{ephemeris::starPlace(star, *inputs[i].first),
                            ephemeris::starPlace(star, *inputs[i].last), inputs[i].firstSidereal,
                            inputs[i].lastSidereal, inputs[i].deltaT};
        fitInputs.firstPlace.jdTt = inputs[i].firstJd;
        fitInputs.lastPlace.jdTt = inputs[i].lastJd;
        auto elements = std::make_shared<const ConjunctionElements>(
            ConjunctionElements{c.star, elementsFromTrack(moon, eph, star, c, fitInputs), {}});
        const TrackElements& fit = elements->fitted;
        const ElementSet& e = fit.elements;
        SharedGeometry shared{inputs[i].obliquity, fit.star.raDeg};
        const Names& name = names[c.star];
        TrackSky sky(moon, sun, e, fit.star.raDeg, inputs[i].obliquity, inputs[i].nutation);
        for (std::uint32_t s : reached[i]) {
          const ObserverSite& site = sites[s];
          LocalCircumstances lc = computeLocalCircumstances(e, site);
          if (lc.outcome == LocalOutcome::NotOcculted) {
            continue;
          }
          if (lc.outcome != LocalOutcome::Occulted) {
            ++unsolved[i];
            continue;
          }
          double immersionJd = fit.dateJd + lc.immersion.ut / 24;
          if (immersionJd < request.fromJdUt || immersionJd >= request.toJdUt) {
            continue;
          }
          OccultationEvent ev{};
          ev.star = name.plain;
          ev.designation = name.designation;
          ev.starLabel = name.label;
          ev.magnitude = star.magnitude;
          ev.site = &request.sites[s];
          ev.conjunction = elements;
          StarSeen seen{star.magnitude, star.bMinusV, request.telescope};
          ev.immersion = viewContact(lc.immersion, fit, site, shared, moon, sun, seen);
          ev.emersion = viewContact(lc.emersion, fit, site, shared, moon, sun, seen);
          double maxJdTt = fit.dateJd + (e.T0 + lc.maximum.t) / 24;
          double lst = localSidereal(e, lc.maximum.t, site, shared.starRaDeg);
          Vec3 moonKm = moon.at(maxJdTt);
          Vec3 sunKm = sun.at(maxJdTt);
          Vec3 siteKm = ephemeris::kEarthRadiusKm * siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
          ev.illuminatedFraction = illuminatedFraction(phaseAngle(moonKm, sunKm, siteKm));
          ev.phase = phaseOf(moonKm, sunKm, shared.obliquityDeg);
          ev.m = lc.m;
          ev.durationSeconds = lc.durationHours * 3600;
          if (predict && predict(ev)) {
            ev.prediction = predictEvent(sky, fit, star, *ev.site, lc, request.limbGrid);
          }
          double key = ev.immersion.julianDayUt;
          events[i].push_back({key, s, p.sequence, std::move(ev)});
        }
      });
      for (std::size_t i = 0; i < count; ++i) {
        summary.unsolved += unsolved[i];
        for (Ordered& o : events[i]) {
          hold(std::move(o));
        }
      }
      // Every later conjunction comes at or after this instant.
      double next = end < pending.size() ? std::min(pending[end].conjunction.julianDayTt, laterFrom)
                                         : laterFrom;
      emitBefore(next - kOrderMarginDays);
      double reached_ = pending[end - 1].conjunction.julianDayTt;
      frames.dropBefore(reached_ - 1);
      sidereal.dropBefore(reached_ - 1);
      obliquity.dropBefore(reached_ - 1);
      nutation.dropBefore(reached_ - 1);
      siderealAtSample.dropBefore(reached_ - 1);
      // The days of the span whose conjunctions are done.
      auto days = [&](double jd) {
        return static_cast<std::size_t>(std::max(0.0, jd - searchFrom));
      };
      report(days(reached_), days(searchTo), "dia");
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(ready));
  }
  emitBefore(std::numeric_limits<double>::infinity());
  return summary;
}

}  // namespace ocultacoes::eventos
