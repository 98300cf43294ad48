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
#include "eventos/companion_contacts.hpp"
#include "eventos/conjunction_search.hpp"
#include "eventos/delivery_queue.hpp"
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
  ScreenedConjunction conjunction;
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

/// The test of the sites against one conjunction's track (see
/// searchOccultations): the axis as a parabola in time on the plane of the
/// star's unaberrated direction, sampled every kSiteStepHours while it is
/// near enough the Earth for any site, with the star's Greenwich hour
/// angle at each sample.
class SiteReach {
 public:
  SiteReach(const Pending& p, const SampledTrack& moon, double largestRho)
      : siderealDeg_(p.siderealDeg),
        a_(std::atan2(p.star.y, p.star.x)),
        sinD_(std::sin(std::asin(std::clamp(p.star.z, -1.0, 1.0)))),
        cosD_(std::cos(std::asin(std::clamp(p.star.z, -1.0, 1.0)))),
        speed_(kMaxAxisSpeed / 24 + kSiteSpeedPerRho * largestRho),
        threshold_(ephemeris::kMoonRadius + kSiteMargin + speed_ * kSiteStepHours / 2),
        fineThreshold_(ephemeris::kMoonRadius + kSiteMargin +
                       speed_ * (kSiteStepHours / kFineSteps) / 2) {
    fitAxis(p.conjunction.julianDayTt, moon);
    sampleAxis(largestRho);
  }

  /// Whether the site may see the occultation: its band across the track
  /// meets the axis's, and at a sample interval the site comes within the
  /// threshold, looked at again kFineSteps times as often.
  bool mayReach(const SiteTerms& site) const {
    double middle = ny_ * site.rhoSinPhi * cosD_;
    double swing = site.rhoCosPhi * sway_;
    if (middle - swing > axisHigh_ + threshold_ + kFarPush * site.rho ||
        middle + swing < axisLow_ - threshold_ - kFarPush * site.rho) {
      return false;
    }
    double previous = 0;
    bool previousLow = false;
    for (std::size_t i = 0; i < px_.size(); ++i) {
      double cosH = cosA_[i] * site.cosLongitude + sinA_[i] * site.sinLongitude;
      double sinH = sinA_[i] * site.cosLongitude - cosA_[i] * site.sinLongitude;
      double xi = site.rhoCosPhi * sinH;
      double eta = site.rhoSinPhi * cosD_ - site.rhoCosPhi * sinD_ * cosH;
      double q = std::sqrt((px_[i] - xi) * (px_[i] - xi) + (py_[i] - eta) * (py_[i] - eta));
      bool low = site.sinLatitude * sinD_ + site.cosLatitude * cosD_ * cosH < kLowSine;
      double push = low || previousLow ? kFarPush * site.rho : 0;
      if (i > 0 && (previous + q) / 2 - push <= threshold_) {
        // A closer look at this interval.
        const double fineStep = kSiteStepHours / kFineSteps;
        double tau0 = (kFirst_ + static_cast<int>(i) - 1) * kSiteStepHours;
        double before = distanceAt(site, tau0);
        for (int f = 1; f <= kFineSteps; ++f) {
          double after = distanceAt(site, tau0 + f * fineStep);
          if ((before + after) / 2 <= fineThreshold_) {
            return true;
          }
          before = after;
        }
      }
      previous = q;
      previousLow = low;
    }
    return false;
  }

 private:
  /// The parabola through the track at the conjunction and kTrackNodeHours
  /// either side, on the plane (Earth radii, hours from the conjunction).
  void fitAxis(double tc, const SampledTrack& moon) {
    Vec3 east{-std::sin(a_), std::cos(a_), 0};
    Vec3 north{-sinD_ * std::cos(a_), -sinD_ * std::sin(a_), cosD_};
    auto plane = [&](double hours, double& x, double& y) {
      Vec3 m = (1 / ephemeris::kEarthRadiusKm) * moon.at(tc + hours / 24);
      x = dot(m, east);
      y = dot(m, north);
    };
    double xm = 0, ym = 0, xp = 0, yp = 0;
    plane(-kTrackNodeHours, xm, ym);
    plane(0, x0_, y0_);
    plane(kTrackNodeHours, xp, yp);
    const double h = kTrackNodeHours;
    x1_ = (xp - xm) / (2 * h), y1_ = (yp - ym) / (2 * h);
    x2_ = (xp - 2 * x0_ + xm) / (2 * h * h), y2_ = (yp - 2 * y0_ + ym) / (2 * h * h);
  }

  void axisAt(double tau, double& x, double& y) const {
    x = x0_ + tau * (x1_ + tau * x2_);
    y = y0_ + tau * (y1_ + tau * y2_);
  }

  /// The samples where the axis is near enough the Earth for any site, and
  /// one more either side; the hour angle's cosine and sine at each (by
  /// repeated rotation: it turns evenly), and the band the axis keeps
  /// across the track.
  void sampleAxis(double largestRho) {
    const double bound = largestRho * kLargestScale + threshold_ + speed_ * kSiteStepHours / 2;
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
    kFirst_ = outermost(-1);
    int kLast = outermost(+1);
    std::size_t count = static_cast<std::size_t>(kLast - kFirst_ + 1);
    px_.resize(count), py_.resize(count), cosA_.resize(count), sinA_.resize(count);
    double angle0 =
        (siderealDeg_ + kSiderealDegPerHour * kFirst_ * kSiteStepHours) * kDegToRad - a_;
    double turn = kSiderealDegPerHour * kSiteStepHours * kDegToRad;
    double c = std::cos(angle0), sn = std::sin(angle0);
    const double cosTurn = std::cos(turn), sinTurn = std::sin(turn);
    // Across the track: the axis stays in a band of this normal, and a site
    // in a band of its own whatever the hour; bands apart by more than the
    // threshold never meet.
    double across = std::hypot(x1_, y1_);
    double nx = across > 0 ? -y1_ / across : 0;
    ny_ = across > 0 ? x1_ / across : 1;
    for (std::size_t i = 0; i < count; ++i) {
      double tau = (kFirst_ + static_cast<int>(i)) * kSiteStepHours;
      axisAt(tau, px_[i], py_[i]);
      double normal = nx * px_[i] + ny_ * py_[i];
      axisLow_ = std::min(axisLow_, normal);
      axisHigh_ = std::max(axisHigh_, normal);
      cosA_[i] = c;
      sinA_[i] = sn;
      double nextC = c * cosTurn - sn * sinTurn;
      sn = sn * cosTurn + c * sinTurn;
      c = nextC;
    }
    sway_ = std::sqrt(nx * nx + ny_ * ny_ * sinD_ * sinD_);
  }

  /// The site's distance from the axis at hours tau from the conjunction,
  /// less the altitude scale's push outward there.
  double distanceAt(const SiteTerms& site, double tau) const {
    double x = 0, y = 0;
    axisAt(tau, x, y);
    double h = (siderealDeg_ + kSiderealDegPerHour * tau) * kDegToRad - a_;
    double cosH = std::cos(h) * site.cosLongitude + std::sin(h) * site.sinLongitude;
    double sinH = std::sin(h) * site.cosLongitude - std::cos(h) * site.sinLongitude;
    double xi = site.rhoCosPhi * sinH;
    double eta = site.rhoSinPhi * cosD_ - site.rhoCosPhi * sinD_ * cosH;
    double sine = std::clamp(site.sinLatitude * sinD_ + site.cosLatitude * cosD_ * cosH, -1.0, 1.0);
    double push =
        (altitudeScale(std::asin(sine) * kRadToDeg) - 1) * site.rho * std::sqrt(1 - sine * sine);
    return std::sqrt((x - xi) * (x - xi) + (y - eta) * (y - eta)) - push;
  }

  double siderealDeg_;    // Greenwich apparent sidereal time at the conjunction, degrees
  double a_;              // the star's right ascension, radians
  double sinD_, cosD_;    // of its declination
  double speed_;          // largest speed of a site from the axis, Earth radii per hour
  double threshold_;      // distance at a sample interval's middle that asks for a closer look
  double fineThreshold_;  // the same for the closer look's intervals
  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;  // the axis's parabola
  int kFirst_ = 0;                                              // the first sample's step
  std::vector<double> px_, py_, cosA_, sinA_;                   // at the samples
  double ny_ = 1, sway_ = 0;
  double axisLow_ = 1e300, axisHigh_ = -1e300;  // the axis's band across the track
};

/// The sites of `sites` that may see the conjunction (see searchOccultations).
std::vector<std::uint32_t> sitesInReach(const Pending& p, const SampledTrack& moon,
                                        const std::vector<SiteTerms>& sites, double largestRho) {
  SiteReach test(p, moon, largestRho);
  std::vector<std::uint32_t> reached;
  for (std::size_t k = 0; k < sites.size(); ++k) {
    if (test.mayReach(sites[k])) {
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

/// Every value of the library the search keeps while it is near its
/// instants: the frames and sidereal times of whole hours, the obliquity
/// and nutation of the hours of T0, the sidereal time at the Moon's samples.
struct LibraryCaches {
  InstantCache<ephemeris::PlaceFrame> frames;
  InstantCache<std::pair<double, double>> sidereal;  // (the hour's instant, its value)
  InstantCache<double> obliquity;
  InstantCache<double> nutation;
  InstantCache<double> siderealAtSample;

  /// Forgets every value made for an instant before `jd`.
  void dropBefore(double jd) {
    frames.dropBefore(jd);
    sidereal.dropBefore(jd);
    obliquity.dropBefore(jd);
    nutation.dropBefore(jd);
    siderealAtSample.dropBefore(jd);
  }
};

/// The sites as the search takes them: for the core, for the test of the
/// sites, and the largest distance of one from the Earth's centre (Earth
/// radii, at least 1).
struct SearchSites {
  std::vector<ObserverSite> sites;
  std::vector<SiteTerms> terms;
  double largestRho = 1;
};

SearchSites searchSites(std::span<const companion::GeoSite> given) {
  SearchSites out;
  for (const companion::GeoSite& g : given) {
    out.sites.push_back(companion::toObserverSite(g));
    const ObserverSite& o = out.sites.back();
    out.largestRho = std::max(out.largestRho, std::hypot(o.rhoCosPhi, o.rhoSinPhi));
    double west = o.longitude * kDegToRad;
    out.terms.push_back({o.rhoCosPhi, o.rhoSinPhi, std::cos(west), std::sin(west),
                         std::sin(o.latRad), std::cos(o.latRad),
                         std::hypot(o.rhoCosPhi, o.rhoSinPhi)});
  }
  return out;
}

/// A star's names as the events give them: spelled, and with the Greek
/// letters themselves.
struct StarNames {
  std::string plain, designation, label, greekPlain, greekDesignation;
};

StarNames namesOf(const ephemeris::StarRecord& star) {
  std::string bayer = star.designation.empty() ? "" : ephemeris::bayerText(star.designation);
  std::string greek = star.designation.empty() ? "" : ephemeris::greekText(star.designation);
  std::string plain = star.name.empty() ? bayer : star.name;
  return {plain, bayer == plain ? "" : bayer, ephemeris::displayName(star),
          star.name.empty() ? greek : star.name, bayer == plain ? "" : greek};
}

/// A system that the catalogue lists as several components under one
/// Hipparcos number: its members by letter, each searched or only a
/// companion (a component that the searched list leaves out).
struct StarSystem {
  std::vector<ephemeris::StarRecord> members;
  std::vector<bool> searched;  // the member is among the searched stars
};

/// The systems of the searched stars and the member each star is, none for
/// a star of no such system.
struct StarSystems {
  std::vector<StarSystem> systems;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> of;  // (system, member)
};

/// The systems of `stars` with `others` (components that `stars` leaves
/// out): every Hipparcos number that two or more components share, one of
/// them searched.
StarSystems systemsOf(const std::vector<ephemeris::StarRecord>& stars,
                      std::span<const ephemeris::StarRecord> others) {
  // Each component and its index among the searched stars (none: left out),
  // by Hipparcos number.
  std::unordered_map<int, std::vector<std::pair<const ephemeris::StarRecord*, std::size_t>>> byHip;
  const std::size_t none = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < stars.size(); ++i) {
    if (stars[i].hip != 0 && !stars[i].component.empty()) {
      byHip[stars[i].hip].emplace_back(&stars[i], i);
    }
  }
  for (const ephemeris::StarRecord& s : others) {
    auto found = byHip.find(s.hip);
    if (s.hip != 0 && !s.component.empty() && found != byHip.end()) {
      found->second.emplace_back(&s, none);
    }
  }
  StarSystems out;
  out.of.resize(stars.size());
  // In order of the stars, so that the systems are the same in every run.
  for (std::size_t i = 0; i < stars.size(); ++i) {
    auto found = byHip.find(stars[i].hip);
    if (out.of[i] || found == byHip.end() || found->second.size() < 2) {
      continue;
    }
    auto& members = found->second;
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
      return a.first->component < b.first->component;
    });
    StarSystem system;
    for (std::size_t k = 0; k < members.size(); ++k) {
      system.members.push_back(*members[k].first);
      system.searched.push_back(members[k].second != none);
      if (members[k].second != none) {
        out.of[members[k].second] = std::pair{out.systems.size(), k};
      }
    }
    out.systems.push_back(std::move(system));
  }
  return out;
}

/// What the fit of one conjunction takes from the library, got on the
/// search's thread (the library is not shared between threads).
struct LibraryInputs {
  const ephemeris::PlaceFrame* first = nullptr;
  const ephemeris::PlaceFrame* last = nullptr;
  double firstJd = 0, lastJd = 0;              // the instants the places are for, JD (TT)
  double firstSidereal = 0, lastSidereal = 0;  // degrees, at those instants taken as UT
  double deltaT = 0;                           // the elements' TT - UT, seconds
  double obliquity = 0, nutation = 0;          // degrees, at the hour of T0 (nutation: 0 unasked)
};

/// A conjunction's events, each with its turn of delivery.
struct TurnedEvent {
  DeliveryTurn turn;
  OccultationEvent event;
};

/// The search over the span, in the steps a reader follows: the sites and
/// tracks prepared, the conjunctions of each piece of the screen taken in
/// order of time, and each batch of them fitted and solved for the sites it
/// may reach on the threads, its events handed on in order of immersion.
class Search {
 public:
  Search(const ephemeris::Ephemeris& eph, const SearchRequest& request, const EventSink& sink,
         const SearchProgress& progress, const EventPredicate& predict)
      : eph_(eph),
        request_(request),
        sink_(sink),
        progress_(progress),
        predict_(predict),
        sites_(searchSites(request.sites)),
        fromTt_(request.fromJdUt + eph.deltaTSeconds(request.fromJdUt) / 86400),
        toTt_(request.toJdUt + eph.deltaTSeconds(request.toJdUt) / 86400),
        searchFrom_(fromTt_ - kConjunctionPadDays),
        searchTo_(toTt_ + kConjunctionPadDays),
        stars_(request.stars.begin(), request.stars.end()),
        names_(stars_.size()),
        named_(stars_.size(), false),
        systems_(systemsOf(stars_, request.components)) {}

  SearchSummary run() {
    report(0, 0, "efemérides da Lua e do Sol");
    // The caller's tracks when given (shared with another search), else
    // sampled here.
    if (request_.tracks == nullptr) {
      ownTracks_.emplace(sampleTracks(eph_, request_.fromJdUt, request_.toJdUt));
    }
    const SearchTracks& tracks = request_.tracks != nullptr ? *request_.tracks : *ownTracks_;
    moon_ = &tracks.moon;
    sun_ = &tracks.sun;
    double reach = kLargestScale * sites_.largestRho + ephemeris::kMoonRadius + kReachMargin;
    ConjunctionScreen screen(*moon_, eph_, stars_, searchFrom_, searchTo_, reach);
    const std::size_t batchSize =
        kBatchPerTask * static_cast<std::size_t>(std::max(request_.tasks, 1));
    for (std::size_t piece = 0; piece < screen.pieces(); ++piece) {
      takeFound(screen, screen.search(piece));
      // The conjunctions before the next piece's first are all known.
      double laterFrom = screen.laterFrom(piece);
      std::size_t ready = 0;
      while (ready < pending_.size() && pending_[ready].conjunction.julianDayTt < laterFrom) {
        ++ready;
      }
      for (std::size_t begin = 0; begin < ready; begin += batchSize) {
        searchBatch(begin, std::min(ready, begin + batchSize), laterFrom);
      }
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(ready));
    }
    deliverBefore(std::numeric_limits<double>::infinity());
    return summary_;
  }

 private:
  void report(std::size_t done, std::size_t total, const std::string& unit) const {
    if (progress_) {
      progress_(std::min(done, total), total, unit);
    }
  }

  /// The Greenwich sidereal time at the UT of a TT instant, from its values
  /// at the Moon's samples (it turns evenly between them but for the
  /// equation of the equinoxes, which changes by microseconds in 6 hours).
  double siderealAt(double jdTt) {
    const SampledTrack& moon = *moon_;
    double u = (jdTt - moon.origin()) / moon.stepDays();
    double cell = std::floor(u);
    auto value = [&](double k) {
      return caches_.siderealAtSample.get(
          std::llround(k), moon.origin() + moon.stepDays() * k,
          [&](double jd) { return eph_.siderealTimeDeg(jd - eph_.deltaTSeconds(jd) / 86400); });
    };
    double a = value(cell);
    double turned = value(cell + 1) - a;
    double expected = kSiderealDegPerHour * 24 * moon.stepDays();
    turned += 360 * std::round((expected - turned) / 360);
    return a + (u - cell) * turned;
  }

  /// The conjunctions of a piece of the screen into those waiting, in
  /// order of instant, then of finding.
  void takeFound(const ConjunctionScreen& screen, const std::vector<ScreenedConjunction>& found) {
    summary_.conjunctions += found.size();
    std::vector<Pending> fresh;
    for (const ScreenedConjunction& c : found) {
      fresh.push_back(
          {c, sequence_++, screen.starDirection(c.star, c.julianDayTt), siderealAt(c.julianDayTt)});
    }
    std::vector<Pending> merged;
    auto earlier = [](const Pending& a, const Pending& b) {
      return a.conjunction.julianDayTt < b.conjunction.julianDayTt ||
             (a.conjunction.julianDayTt == b.conjunction.julianDayTt && a.sequence < b.sequence);
    };
    std::merge(pending_.begin(), pending_.end(), fresh.begin(), fresh.end(),
               std::back_inserter(merged), earlier);
    pending_ = std::move(merged);
  }

  /// The conjunctions [begin, end) of those waiting: the sites each may
  /// reach, its fit's inputs, then on the threads its elements and events;
  /// the events held, and those that nothing later can precede delivered.
  void searchBatch(std::size_t begin, std::size_t end, double laterFrom) {
    std::size_t count = end - begin;
    std::vector<std::vector<std::uint32_t>> reached(count);
    forEach(count, request_.tasks, [&](std::size_t i) {
      reached[i] = sitesInReach(pending_[begin + i], *moon_, sites_.terms, sites_.largestRho);
    });
    std::vector<LibraryInputs> inputs(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!reached[i].empty()) {
        inputs[i] = libraryInputs(pending_[begin + i].conjunction);
        ++summary_.fitted;
      }
    }
    std::vector<std::vector<TurnedEvent>> events(count);
    std::vector<int> unsolved(count, 0);
    forEach(count, request_.tasks, [&](std::size_t i) {
      if (!reached[i].empty()) {
        events[i] = conjunctionEvents(pending_[begin + i], reached[i], inputs[i], unsolved[i]);
      }
    });
    for (std::size_t i = 0; i < count; ++i) {
      summary_.unsolved += unsolved[i];
      for (TurnedEvent& e : events[i]) {
        queue_.hold(e.turn, std::move(e.event));
      }
    }
    // Every later conjunction comes at or after this instant.
    double next = end < pending_.size() ? std::min(pending_[end].conjunction.julianDayTt, laterFrom)
                                        : laterFrom;
    deliverBefore(next - kOrderMarginDays);
    double done = pending_[end - 1].conjunction.julianDayTt;
    caches_.dropBefore(done - 1);
    // The days of the span whose conjunctions are done.
    auto days = [&](double jd) {
      return static_cast<std::size_t>(std::max(0.0, jd - searchFrom_));
    };
    report(days(done), days(searchTo_), "dia");
  }

  void deliverBefore(double jdUt) {
    summary_.events +=
        queue_.deliverBefore(jdUt, [&](OccultationEvent&& e) { sink_(std::move(e)); });
  }

  /// What the fit of `c` takes from the library (and the star's names, made
  /// the first time a site may see it), on the search's thread.
  LibraryInputs libraryInputs(const ScreenedConjunction& c) {
    if (!named_[c.star]) {
      names_[c.star] = namesOf(stars_[c.star]);
      named_[c.star] = true;
    }
    FitSpan span = fitSpanOf(c);
    auto frame = [&](double jd) { return eph_.placeFrame(jd); };
    // The sidereal time of an hour, carried to the instant asked for (they
    // differ in the last bits at most).
    auto turn = [&](double jd) {
      const auto& [at, value] = caches_.sidereal.get(hourKey(jd), jd, [&](double j) {
        return std::pair{j, eph_.siderealTimeDeg(j)};
      });
      return value + kSiderealDegPerHour * 24 * (jd - at);
    };
    ephemeris::FitEpoch epoch = ephemeris::fitEpochOf(c.julianDayTt);
    double t0Jd = epoch.jdDay + epoch.T0 / 24;
    return {&caches_.frames.get(hourKey(span.firstJd), span.firstJd, frame),
            &caches_.frames.get(hourKey(span.lastJd), span.lastJd, frame),
            span.firstJd,
            span.lastJd,
            turn(span.firstJd),
            turn(span.lastJd),
            elementsDeltaT(eph_, c.julianDayTt),
            caches_.obliquity.get(hourKey(t0Jd), t0Jd,
                                  [&](double jd) { return eph_.obliquityDeg(jd); }),
            predict_
                ? caches_.nutation.get(hourKey(t0Jd), t0Jd,
                                       [&](double jd) { return eph_.nutationLongitudeDeg(jd); })
                : 0.0};
  }

  /// The elements of the stars near a conjunction's star, for that
  /// conjunction (neighbourElements): the other components of its system
  /// and the pair's companion, each made the first time a site needs it.
  /// On a worker thread: no library call.
  class Neighbours {
   public:
    Neighbours(const Search& search, const ScreenedConjunction& c, const FitInputs& fitInputs,
               const LibraryInputs& in)
        : search_(search),
          c_(c),
          fitInputs_(fitInputs),
          in_(in),
          system_(systemOf(search, c.star)),
          members_(system_ != nullptr ? system_->members.size() : 0) {}

    /// The star's system, none for a star of no system.
    const StarSystem* system() const { return system_; }
    /// The star's place among its system's members.
    std::size_t self() const { return search_.systems_.of[c_.star]->second; }

    const TrackElements& member(std::size_t k) {
      if (!members_[k]) {
        members_[k] = make(system_->members[k]);
      }
      return *members_[k];
    }
    const TrackElements& companion() {
      if (!companion_) {
        companion_ = make(companionStar(search_.stars_[c_.star]));
      }
      return *companion_;
    }

   private:
    static const StarSystem* systemOf(const Search& search, std::size_t star) {
      const auto& of = search.systems_.of[star];
      return of ? &search.systems_.systems[of->first] : nullptr;
    }
    TrackElements make(const ephemeris::StarRecord& star) const {
      return neighbourElements(*search_.moon_, search_.eph_, star, c_, fitInputs_, *in_.first,
                               *in_.last);
    }

    const Search& search_;
    const ScreenedConjunction& c_;
    const FitInputs& fitInputs_;
    const LibraryInputs& in_;
    const StarSystem* system_;
    std::vector<std::optional<TrackElements>> members_;
    std::optional<TrackElements> companion_;
  };

  /// The elements of a conjunction and the events of the sites in reach
  /// that see it within the span; `unsolved` counts the sites the core
  /// could not solve. On a worker thread: reads only.
  std::vector<TurnedEvent> conjunctionEvents(const Pending& p,
                                             const std::vector<std::uint32_t>& reached,
                                             const LibraryInputs& in, int& unsolved) const {
    const ScreenedConjunction& c = p.conjunction;
    const ephemeris::StarRecord& star = stars_[c.star];
    FitInputs fitInputs{ephemeris::starPlace(star, *in.first), ephemeris::starPlace(star, *in.last),
                        in.firstSidereal, in.lastSidereal, in.deltaT};
    fitInputs.firstPlace.jdTt = in.firstJd;
    fitInputs.lastPlace.jdTt = in.lastJd;
    auto elements = std::make_shared<const ConjunctionElements>(
        ConjunctionElements{c.star, elementsFromTrack(*moon_, eph_, star, c, fitInputs), {}});
    const TrackElements& fit = elements->fitted;
    TrackSky sky(*moon_, *sun_, fit.elements, fit.star.raDeg, in.obliquity, in.nutation);
    Neighbours neighbours(*this, c, fitInputs, in);
    std::vector<TurnedEvent> events;
    for (std::uint32_t s : reached) {
      LocalCircumstances lc = computeLocalCircumstances(fit.elements, sites_.sites[s]);
      if (lc.outcome == LocalOutcome::NotOcculted) {
        continue;
      }
      if (lc.outcome != LocalOutcome::Occulted) {
        ++unsolved;
        continue;
      }
      double immersionJd = fit.dateJd + lc.immersion.ut / 24;
      if (!inSpan(immersionJd) || earlierMemberOcculted(neighbours, sites_.sites[s])) {
        continue;
      }
      OccultationEvent ev = assembleEvent(elements, s, lc, {in.obliquity, fit.star.raDeg}, sky);
      // A predicted event of a star with a number or a pair (the prediction
      // carries them; an event without one has neither).
      if (ev.prediction.hip != 0 || !ev.prediction.wds.empty()) {
        companionStep(ev, neighbours, sites_.sites[s]);
      }
      double key = ev.immersion.julianDayUt;
      events.push_back({{key, s, p.sequence}, std::move(ev)});
    }
    return events;
  }

  bool inSpan(double jdUt) const { return jdUt >= request_.fromJdUt && jdUt < request_.toJdUt; }

  /// Whether a searched component of the star's system before it by letter
  /// is occulted at `site` within the span: that component's event is the
  /// system's there, and this star one of its companions.
  /// Notes:
  /// 1. The other component's elements are made for this star's
  ///    conjunction; they are those of its own (the same T0 and samples)
  ///    unless a whole hour falls between the two conjunctions, a few
  ///    seconds apart, and then differ in the last digits only.
  bool earlierMemberOcculted(Neighbours& neighbours, const ObserverSite& site) const {
    const StarSystem* system = neighbours.system();
    if (system == nullptr) {
      return false;
    }
    for (std::size_t k = 0; k < neighbours.self(); ++k) {
      if (!system->searched[k]) {
        continue;
      }
      const TrackElements& other = neighbours.member(k);
      LocalCircumstances lc = computeLocalCircumstances(other.elements, site);
      if (lc.outcome == LocalOutcome::Occulted && inSpan(other.dateJd + lc.immersion.ut / 24)) {
        return true;
      }
    }
    return false;
  }

  /// The event of site `s` of a conjunction whose elements are `elements`,
  /// from the site's local circumstances `lc`: its contacts, the Moon's
  /// phase at the maximum, and the prediction when asked for.
  OccultationEvent assembleEvent(const std::shared_ptr<const ConjunctionElements>& elements,
                                 std::uint32_t s, const LocalCircumstances& lc,
                                 const SharedGeometry& shared, const TrackSky& sky) const {
    const TrackElements& fit = elements->fitted;
    const ElementSet& e = fit.elements;
    const ObserverSite& site = sites_.sites[s];
    const ephemeris::StarRecord& star = stars_[elements->star];
    const StarNames& name = names_[elements->star];
    OccultationEvent ev{};
    ev.star = name.plain;
    ev.designation = name.designation;
    ev.starLabel = name.label;
    ev.greekStar = name.greekPlain;
    ev.greekDesignation = name.greekDesignation;
    ev.magnitude = star.magnitude;
    ev.site = &request_.sites[s];
    ev.conjunction = elements;
    StarSeen seen{star.magnitude, star.bMinusV, request_.telescope};
    ev.immersion = viewContact(lc.immersion, fit, site, shared, *moon_, *sun_, seen);
    ev.emersion = viewContact(lc.emersion, fit, site, shared, *moon_, *sun_, seen);
    double maxJdTt = fit.dateJd + (e.T0 + lc.maximum.t) / 24;
    double lst = localSidereal(e, lc.maximum.t, site, shared.starRaDeg);
    Vec3 moonKm = moon_->at(maxJdTt);
    Vec3 sunKm = sun_->at(maxJdTt);
    Vec3 siteKm = ephemeris::kEarthRadiusKm * siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
    ev.illuminatedFraction = illuminatedFraction(phaseAngle(moonKm, sunKm, siteKm));
    ev.phase = phaseOf(moonKm, sunKm, shared.obliquityDeg);
    ev.m = lc.m;
    ev.durationSeconds = lc.durationHours * 3600;
    if (predict_ && predict_(ev)) {
      ev.prediction = predictEvent(sky, fit, star, *ev.site, lc, request_.limbGrid);
    }
    return ev;
  }

  /// The companions of an event with its prediction: every other component
  /// of the star's system, from its own place and with its magnitude, else
  /// the companion of a pair within kCompanionMaxArcsec at the pair's
  /// measure; their contacts at the site against the event's.
  void companionStep(OccultationEvent& ev, Neighbours& neighbours, const ObserverSite& site) const {
    auto contactsOf = [&](const TrackElements& fit) {
      return companionContacts(fit, site, ev.immersion.julianDayUt, ev.emersion.julianDayUt);
    };
    if (const StarSystem* system = neighbours.system()) {
      for (std::size_t k = 0; k < system->members.size(); ++k) {
        if (k == neighbours.self()) {
          continue;
        }
        CompanionContacts contacts = contactsOf(neighbours.member(k));
        contacts.magnitude = system->members[k].magnitude;
        contacts.component = system->members[k].component;
        ev.prediction.otherComponent += contacts.component;
        ev.prediction.companions.push_back(std::move(contacts));
      }
      return;
    }
    if (hasNearCompanion(stars_[ev.conjunction->star])) {
      ev.prediction.companions.push_back(contactsOf(neighbours.companion()));
    }
  }

  const ephemeris::Ephemeris& eph_;
  const SearchRequest& request_;
  const EventSink& sink_;
  const SearchProgress& progress_;
  const EventPredicate& predict_;
  SearchSites sites_;
  double fromTt_, toTt_, searchFrom_, searchTo_;  // JD (TT): the span, and with the pad
  std::vector<ephemeris::StarRecord> stars_;
  std::vector<StarNames> names_;  // made on the search's thread, read on the workers
  std::vector<bool> named_;
  StarSystems systems_;  // of the stars that share a Hipparcos number (systemsOf)
  std::optional<SearchTracks> ownTracks_;
  const SampledTrack* moon_ = nullptr;
  const SampledTrack* sun_ = nullptr;
  LibraryCaches caches_;
  DeliveryQueue<OccultationEvent> queue_;
  std::vector<Pending> pending_;  // sorted by instant, then order of finding
  std::size_t sequence_ = 0;
  SearchSummary summary_;
};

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
  return Search(eph, request, sink, progress, predict).run();
}

}  // namespace ocultacoes::eventos
