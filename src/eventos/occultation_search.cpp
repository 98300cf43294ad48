#include "eventos/occultation_search.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "companion/iso_time.hpp"
#include "ephemeris/element_fit.hpp"
#include "eventos/conjunction_search.hpp"
#include "local/local_circumstances.hpp"
#include "eventos/sampled_track.hpp"

namespace ocultacoes::eventos {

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
/// elements: the calculator's hour angle of the star plus its right
/// ascension.
double localSidereal(const ElementSet& e, double t, double longitudeWestDeg, double starRaDeg) {
  return quadraticAt(e.mu0, e.mu1, 0, t) - longitudeWestDeg - e.deltaT / 239.345 + starRaDeg;
}

ContactView viewContact(const LocalInstant& at, const TrackElements& fit, const ObserverSite& site,
                        const SharedGeometry& shared, const SampledTrack& moon,
                        const SampledTrack& sun) {
  const ElementSet& e = fit.elements;
  double jdTt = fit.dateJd + (e.T0 + at.t) / 24;
  double lst = localSidereal(e, at.t, site.longitude, shared.starRaDeg);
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
  view.limb = limbAt(at.positionAngle, brightLimbPositionAngle(moonKm, sunKm, siteKm));
  return view;
}

}  // namespace

SearchResult searchOccultations(const ephemeris::Ephemeris& eph, const SearchRequest& request,
                                const SearchProgress& progress) {
  SearchResult result;
  auto report = [&](std::size_t done, std::size_t total, const std::string& unit) {
    if (progress) {
      progress(done, total, unit);
    }
  };

  std::vector<ObserverSite> sites;
  double largestRho = 1;
  for (const companion::GeoSite& g : request.sites) {
    sites.push_back(companion::toObserverSite(g));
    largestRho = std::max(largestRho, std::hypot(sites.back().rhoCosPhi, sites.back().rhoSinPhi));
  }
  double reach = kLargestScale * largestRho + ephemeris::kMoonRadius + kReachMargin;

  double fromTt = request.fromJdUt + eph.deltaTSeconds(request.fromJdUt) / 86400;
  double toTt = request.toJdUt + eph.deltaTSeconds(request.toJdUt) / 86400;
  double searchFrom = fromTt - kConjunctionPadDays;
  double searchTo = toTt + kConjunctionPadDays;

  report(0, 0, "efemérides da Lua e do Sol");
  SampledTrack moon([&](double jd) { return eph.moonKm(jd); }, searchFrom, searchTo, kMoonStepDays);
  SampledTrack sun([&](double jd) { return eph.sunKm(jd); }, searchFrom, searchTo, kSunStepDays);

  std::vector<Conjunction> conjunctions;
  for (std::size_t i = 0; i < request.stars.size(); ++i) {
    std::vector<Conjunction> found =
        findConjunctions(moon, eph, request.stars[i], i, searchFrom, searchTo, reach);
    conjunctions.insert(conjunctions.end(), found.begin(), found.end());
    report(i + 1, request.stars.size(), "estrela");
  }
  std::sort(conjunctions.begin(), conjunctions.end(),
            [](const Conjunction& a, const Conjunction& b) { return a.julianDayTt < b.julianDayTt; });

  std::vector<SharedGeometry> shared;
  std::string month;
  for (std::size_t k = 0; k < conjunctions.size(); ++k) {
    const Conjunction& c = conjunctions[k];
    companion::CalendarDate day = companion::calendarDate(c.julianDayTt);
    std::string thisMonth = fmt::format("{:04}-{:02}", day.year, day.month);
    if (thisMonth != month) {
      month = thisMonth;
      report(k, conjunctions.size(), "elementos de " + month + ": conjunção");
    }
    TrackElements fit = elementsFromTrack(moon, eph, request.stars[c.star], c);
    shared.push_back({eph.obliquityDeg(fit.dateJd + fit.elements.T0 / 24), fit.star.raDeg});
    result.conjunctions.push_back({c.star, std::move(fit)});
  }

  struct Names {
    std::string plain, designation, label;
  };
  std::vector<Names> names;
  for (const ephemeris::StarRecord& star : request.stars) {
    std::string bayer = star.designation.empty() ? "" : ephemeris::bayerText(star.designation);
    std::string plain = star.name.empty() ? bayer : star.name;
    names.push_back({plain, bayer == plain ? "" : bayer, ephemeris::displayName(star)});
  }
  for (std::size_t s = 0; s < sites.size(); ++s) {
    const ObserverSite& site = sites[s];
    for (std::size_t k = 0; k < result.conjunctions.size(); ++k) {
      const TrackElements& fit = result.conjunctions[k].fitted;
      const ElementSet& e = fit.elements;
      LocalCircumstances lc = computeLocalCircumstances(e, site);
      if (lc.outcome == LocalOutcome::NotOcculted) {
        continue;
      }
      if (lc.outcome != LocalOutcome::Occulted) {
        ++result.unsolved;
        continue;
      }
      double immersionJd = fit.dateJd + lc.immersion.ut / 24;
      if (immersionJd < request.fromJdUt || immersionJd >= request.toJdUt) {
        continue;
      }
      const ephemeris::StarRecord& star = request.stars[result.conjunctions[k].star];
      OccultationEvent ev{};
      const Names& name = names[result.conjunctions[k].star];
      ev.star = name.plain;
      ev.designation = name.designation;
      ev.starLabel = name.label;
      ev.magnitude = star.magnitude;
      ev.site = request.sites[s].name;
      ev.siteIndex = static_cast<int>(s);
      ev.immersion = viewContact(lc.immersion, fit, site, shared[k], moon, sun);
      ev.emersion = viewContact(lc.emersion, fit, site, shared[k], moon, sun);
      double maxJdTt = fit.dateJd + (e.T0 + lc.maximum.t) / 24;
      double lst = localSidereal(e, lc.maximum.t, site.longitude, shared[k].starRaDeg);
      Vec3 moonKm = moon.at(maxJdTt);
      Vec3 sunKm = sun.at(maxJdTt);
      Vec3 siteKm = ephemeris::kEarthRadiusKm * siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
      ev.illuminatedFraction = illuminatedFraction(phaseAngle(moonKm, sunKm, siteKm));
      ev.phase = phaseOf(moonKm, sunKm, shared[k].obliquityDeg);
      ev.m = lc.m;
      ev.durationSeconds = lc.durationHours * 3600;
      result.events.push_back(std::move(ev));
      result.conjunctionOfEvent.push_back(k);
    }
    report(s + 1, sites.size(), "local");
  }

  // Sort by immersion, then site, carrying each event's conjunction along.
  std::vector<std::size_t> order(result.events.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const OccultationEvent& x = result.events[a];
    const OccultationEvent& y = result.events[b];
    if (x.immersion.julianDayUt != y.immersion.julianDayUt) {
      return x.immersion.julianDayUt < y.immersion.julianDayUt;
    }
    return x.siteIndex < y.siteIndex;
  });
  std::vector<OccultationEvent> events;
  std::vector<std::size_t> owners;
  for (std::size_t i : order) {
    events.push_back(std::move(result.events[i]));
    owners.push_back(result.conjunctionOfEvent[i]);
  }
  result.events = std::move(events);
  result.conjunctionOfEvent = std::move(owners);
  return result;
}

}  // namespace ocultacoes::eventos
