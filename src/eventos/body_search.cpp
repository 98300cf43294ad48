#include "eventos/body_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ephemeris/body_elements.hpp"
#include "ephemeris/element_fit.hpp"
#include "eventos/prediction.hpp"
#include "eventos/track_elements.hpp"
#include "geometry/plane_state.hpp"
#include "local/local_circumstances.hpp"
#include "sky/angles.hpp"
#include "sky/interval_minimum.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::eventos {

namespace {

using ephemeris::BodyAxisPoint;
using ephemeris::BodyPlace;
using ephemeris::BodyRecord;
using ephemeris::ShadowKind;
using sky::Vec3;

constexpr double kHourDays = 1.0 / 24;
/// Beyond the span, days: contacts lie within a few hours of the
/// geocentric conjunction.
constexpr double kPadDays = 0.25;
/// How fast the axis distance of a body's shadow can change, Earth radii an
/// hour: the Moon's motion across the line to the body (0.70 at perigee,
/// as for a star) and the body's own geocentric motion (at most 0.07 for
/// Venus near the Earth), rounded up.
constexpr double kAxisSpeedPerHour = 0.80;
/// Largest push of a site outward by the core's altitude scale (as for the
/// stars' search), and room for the sampled places (within 70 arcseconds,
/// 0.02 Earth radii at the Moon) and the minimum, Earth radii (255 km).
constexpr double kLargestScale = 1.00027;
constexpr double kReachMargin = 0.04;
/// A site whose m on the screen's elements is within this may see the
/// occultation: 0.02 Earth radii of the sampled places is 0.075 of the
/// shadow's radius, doubled.
constexpr double kNearM = 1.15;
/// The fit's samples lie within this of T0 (ElementFitOptions), hours.
constexpr double kFitHalfSpanHours = 3;

/// The body's place at `jdTt` from its sampled apparent place, for the
/// screen and the test of the sites: the aberration (20 arcseconds, the
/// same for the Moon and the body to 0.01 arcsecond) is left in both.
BodyPlace placeFromTrack(const SampledTrack& body, double jdTt) {
  Vec3 p = body.at(jdTt);
  double distance = norm(p);
  BodyPlace place;
  place.direction.jdTt = jdTt;
  place.direction.apparent = (1 / distance) * p;
  place.direction.unaberrated = place.direction.apparent;
  place.direction.raDeg = sky::normalisePositive(std::atan2(p.y, p.x) * sky::kRadToDeg);
  place.direction.decDeg = std::asin(p.z / distance) * sky::kRadToDeg;
  place.distanceRadii = distance / ephemeris::kEarthRadiusKm;
  return place;
}

/// One contact as the observer sees it, with the Sun and the Moon of the
/// tracks and the local sidereal time from the elements' hour angle.
ContactView seenAt(const LocalInstant& at, const TrackElements& fit, double axisRaDeg,
                   const ObserverSite& site, const SampledTrack& moon, const SampledTrack& sun,
                   const sky::DiscLook& disc, const sky::Telescope& telescope) {
  const ElementSet& e = fit.elements;
  double jdTt = fit.dateJd + (e.T0 + at.t) / 24;
  double lst = hourAngleDeg(e, site.longitude, at.t) + axisRaDeg;
  Vec3 sunKm = sun.at(jdTt);
  Vec3 observer = ephemeris::kEarthRadiusKm * sky::siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
  double sunRa = std::atan2(sunKm.y, sunKm.x) * sky::kRadToDeg;
  double sunDec = std::asin(sunKm.z / norm(sunKm)) * sky::kRadToDeg;
  ContactView view{};
  view.julianDayUt = fit.dateJd + at.ut / 24;
  view.positionAngle = at.positionAngle;
  view.starAltitude = at.apparentAlt;
  view.trueStarAltitude = at.trueAlt;
  view.sunAltitude = sky::trueAltitude(sunRa, sunDec, site.latitude, lst);
  // The visibility estimate of a disc: as a point or as a surface.
  sky::ContactSky contact =
      sky::contactSkyOf(moon.at(jdTt), sunKm, observer, site.latitude, lst, view.sunAltitude,
                        view.starAltitude, at.positionAngle, std::nullopt);
  view.limb = contact.limb;
  view.visibility = sky::estimateDiscContact(contact, disc, telescope);
  return view;
}

/// The instants (JD TT) of the geocentric closest approaches of a body's
/// axis that may come within `reach` (plus the outer shadow's radius) of
/// the Earth's centre in [from, to]: a day's steps first, where the
/// distance can change by kAxisSpeedPerHour * 24, then hours within the
/// days that may come near, then the least distance of each run of hours.
template <typename Axis>
std::vector<double> conjunctionsWithin(const Axis& axisAt, double from, double to, double reach) {
  std::vector<double> found;
  struct Sample {
    double distance, bound;
  };
  // Far when the Moon is not between the Earth and the body.
  auto sample = [&](double jd) {
    BodyAxisPoint p = axisAt(jd);
    double d = p.moonZ > 0 ? std::hypot(p.axis.x, p.axis.y) : 1e6;
    return Sample{d, reach + shadowCone(p, ShadowKind::Outer).L0};
  };
  auto distanceSquared = [&](double jd) {
    double d = sample(jd).distance;
    return d * d;
  };
  // A run of hours that may come near, carried across midnight, closed by
  // its least distance.
  double runStart = 0;
  bool inRun = false;
  auto close = [&](double runEnd) {
    sky::GoldenBracket b =
        sky::goldenSection(distanceSquared, runStart - kHourDays, runEnd + kHourDays, 1e-8);
    double at = (b.lo + b.hi) / 2;
    Sample there = sample(at);
    if (there.distance <= there.bound) {
      found.push_back(at);
    }
    inRun = false;
  };
  int days = static_cast<int>(std::ceil(to - from));
  Sample previousDay = sample(from);
  for (int k = 1; k <= days; ++k) {
    double dayEnd = from + k;
    Sample day = sample(dayEnd);
    bool dayNear = (previousDay.distance + day.distance - 24 * kAxisSpeedPerHour) / 2 <=
                   std::max(previousDay.bound, day.bound);
    previousDay = day;
    if (!dayNear) {
      if (inRun) {
        close(dayEnd - 1);
      }
      continue;
    }
    double dayStart = dayEnd - 1;
    Sample previous = sample(dayStart);
    for (int i = 1; i <= 24; ++i) {
      double jd = dayStart + i * kHourDays;
      Sample next = sample(jd);
      bool near = (previous.distance + next.distance - kAxisSpeedPerHour) / 2 <=
                  std::max(previous.bound, next.bound);
      if (near && !inRun) {
        runStart = jd - kHourDays;
        inRun = true;
      }
      if (inRun && !near) {
        close(jd - kHourDays);
      }
      previous = next;
    }
  }
  if (inRun) {
    close(from + days);
  }
  return found;
}

}  // namespace

double bodyStepDays(const BodyRecord& body) {
  switch (body.number) {
    case 2:  // Mercury
      return 4;
    case 3:  // Venus
      return 16;
    default:
      return 32;
  }
}

std::vector<OccultationEvent> searchBodyOccultations(const ephemeris::Ephemeris& eph,
                                                     const BodySearchRequest& request,
                                                     const SampledTrack& moon,
                                                     const SampledTrack& sun,
                                                     const EventPredicate& predict) {
  std::vector<OccultationEvent> events;
  std::vector<std::size_t> siteOf;  // the site's index of each event, for the order
  if (request.bodies.empty() || request.sites.empty()) {
    return events;
  }

  std::vector<ObserverSite> sites;
  double largestRho = 1;
  for (const companion::GeoSite& g : request.sites) {
    sites.push_back(companion::toObserverSite(g));
    largestRho = std::max(largestRho, std::hypot(sites.back().rhoCosPhi, sites.back().rhoSinPhi));
  }
  const double reach = kLargestScale * largestRho + kReachMargin;

  double fromTt = request.fromJdUt + eph.deltaTSeconds(request.fromJdUt) / 86400;
  double toTt = request.toJdUt + eph.deltaTSeconds(request.toJdUt) / 86400;
  double searchFrom = fromTt - kPadDays;
  double searchTo = toTt + kPadDays;
  // The tracks reach the fit's hours either side of a conjunction.
  double trackFrom = searchFrom - 0.5;
  double trackTo = searchTo + 0.5;
  for (const BodyRecord* body : request.bodies) {
    SampledTrack track([&](double jd) { return eph.bodyKm(body->number, jd, true); }, trackFrom,
                       trackTo, bodyStepDays(*body));
    auto screenAxis = [&](double jd, double siderealDeg) {
      return ephemeris::bodyAxisFor(placeFromTrack(track, jd), *body,
                                    (1 / ephemeris::kEarthRadiusKm) * moon.at(jd), jd, siderealDeg);
    };
    // The screen's axis without its direction's angles: only the distance
    // from the Earth's centre and what the outer cone takes.
    const double bodyRadius = body->radiusKm / ephemeris::kEarthRadiusKm;
    auto geometric = [&](double jd) {
      Vec3 m = (1 / ephemeris::kEarthRadiusKm) * moon.at(jd);
      Vec3 toBody = (1 / ephemeris::kEarthRadiusKm) * track.at(jd) - m;
      BodyAxisPoint p;
      p.separation = norm(toBody);
      p.moonZ = dot(m, toBody) / p.separation;
      p.bodyRadiusRadii = bodyRadius;
      double across = dot(m, m) - p.moonZ * p.moonZ;
      p.axis.x = std::sqrt(std::max(across, 0.0));  // the distance, on x alone
      return p;
    };
    for (double jc : conjunctionsWithin(geometric, searchFrom, searchTo, reach)) {
      ephemeris::FitEpoch epoch = ephemeris::fitEpochOf(jc);
      // The sidereal time at the UT numerically equal to a TT instant,
      // linear between the ends of the fit's hours.
      double firstJd = epoch.jdDay + (epoch.T0 - kFitHalfSpanHours) / 24;
      double lastJd = epoch.jdDay + (epoch.T0 + kFitHalfSpanHours) / 24;
      double firstSidereal = eph.siderealTimeDeg(firstJd);
      double turned = eph.siderealTimeDeg(lastJd) - firstSidereal;
      double expected = sky::kSiderealDegPerDay / 24 * 2 * kFitHalfSpanHours;
      turned += 360 * std::round((expected - turned) / 360);
      auto sidereal = [&](double jd) {
        return firstSidereal + turned * (jd - firstJd) / (lastJd - firstJd);
      };
      ephemeris::StarRecord named;
      named.name = body->fileName;
      // The elements of one shadow from an axis sampler.
      auto fitOf = [&](const auto& axisAt, ShadowKind kind) {
        ephemeris::AxisSampler sampler = [&](double jd) { return axisAt(jd, sidereal(jd)).axis; };
        BodyAxisPoint at = axisAt(jc, sidereal(jc));
        ephemeris::StarConjunction conjunction{jc, std::hypot(at.axis.x, at.axis.y), {}};
        ephemeris::ShadowCone cone = ephemeris::shadowCone(at, kind);
        ephemeris::ElementFitOptions options;
        options.deltaTSeconds = elementsDeltaT(eph, jc);
        options.title = ephemeris::bodyTitle(*body, epoch.day);
        options.L0 = cone.L0;
        options.cone = cone.cone;
        ephemeris::ElementFit fit =
            ephemeris::fitElementsFrom(sampler, eph, named, conjunction, options);
        // The axis's direction at T0: its right ascension (mu at sidereal
        // time 0 is minus it) turns the core's hour angle into sidereal time.
        BodyAxisPoint t0 = axisAt(fit.jdDay + fit.elements.T0 / 24, 0);
        ephemeris::StarPlace axis;
        axis.jdTt = t0.axis.jdTt;
        axis.decDeg = t0.axis.dDeg;
        axis.raDeg = sky::normalisePositive(-t0.axis.muDeg);
        return TrackElements{fit.elements, fit.jdDay, fit.fitStart, fit.fitEnd, axis};
      };
      // Which sites may see it, from the screen's places.
      TrackElements rough = fitOf(screenAxis, ShadowKind::Outer);
      std::vector<std::size_t> near;
      for (std::size_t s = 0; s < sites.size(); ++s) {
        LocalCircumstances lc = computeLocalCircumstances(rough.elements, sites[s]);
        if (std::isfinite(lc.m) && std::fabs(lc.m) <= kNearM) {
          near.push_back(s);
        }
      }
      if (near.empty()) {
        continue;
      }
      // The exact places every hour of the fit, straight between them.
      std::vector<BodyPlace> hourly;
      for (double h = -kFitHalfSpanHours - 1; h <= kFitHalfSpanHours + 1; h += 1) {
        hourly.push_back(ephemeris::bodyPlace(eph, *body, epoch.jdDay + (epoch.T0 + h) / 24));
      }
      auto exactAxis = [&](double jd, double siderealDeg) {
        double u = (jd - hourly.front().direction.jdTt) * 24;
        std::size_t i = static_cast<std::size_t>(
            std::clamp(std::floor(u), 0.0, static_cast<double>(hourly.size() - 2)));
        BodyPlace place = ephemeris::bodyPlaceBetween(hourly[i], hourly[i + 1], jd);
        return ephemeris::bodyAxisFor(place, *body, (1 / ephemeris::kEarthRadiusKm) * moon.at(jd),
                                      jd, siderealDeg);
      };
      TrackElements outer = fitOf(exactAxis, ShadowKind::Outer);
      std::optional<TrackElements> inner, centre;
      std::optional<ephemeris::BodyLook> look;
      std::shared_ptr<const ConjunctionElements> elements;
      for (std::size_t s : near) {
        const ObserverSite& site = sites[s];
        LocalCircumstances lc = computeLocalCircumstances(outer.elements, site);
        if (lc.outcome != LocalOutcome::Occulted) {
          continue;
        }
        double c1 = outer.dateJd + lc.immersion.ut / 24;
        if (c1 < request.fromJdUt || c1 >= request.toJdUt) {
          continue;
        }
        if (!inner) {
          inner = fitOf(exactAxis, ShadowKind::Inner);
          centre = fitOf(exactAxis, ShadowKind::Centre);
          look = ephemeris::bodyLook(eph, *body, jc);
          elements = std::make_shared<const ConjunctionElements>(ConjunctionElements{
              std::numeric_limits<std::size_t>::max(), *centre, body->fileName});
        }
        double axisRa = outer.star.raDeg;
        OccultationEvent ev{};
        ev.star = body->name;
        ev.starLabel = body->name;
        ev.magnitude = look->magnitude;
        const sky::DiscLook discLook{look->magnitude, look->diameterArcsec,
                                     look->illuminatedFraction};
        ev.site = &request.sites[s];
        ev.conjunction = elements;
        ev.immersion =
            seenAt(lc.immersion, outer, axisRa, site, moon, sun, discLook, request.telescope);
        ev.emersion =
            seenAt(lc.emersion, outer, axisRa, site, moon, sun, discLook, request.telescope);
        double maxJdTt = outer.dateJd + (outer.elements.T0 + lc.maximum.t) / 24;
        double lst = hourAngleDeg(outer.elements, site.longitude, lc.maximum.t) + axisRa;
        Vec3 moonKm = moon.at(maxJdTt);
        Vec3 sunKm = sun.at(maxJdTt);
        Vec3 observer =
            ephemeris::kEarthRadiusKm * sky::siteVector(site.rhoCosPhi, site.rhoSinPhi, lst);
        ev.illuminatedFraction = sky::illuminatedFraction(sky::phaseAngle(moonKm, sunKm, observer));
        ev.phase = sky::phaseOf(moonKm, sunKm, eph.obliquityDeg(maxJdTt));
        ev.m = lc.m;
        ev.durationSeconds = lc.durationHours * 3600;
        DiscEvent disc{};
        disc.body = body->name;
        disc.diameterArcsec = look->diameterArcsec;
        disc.magnitude = look->magnitude;
        disc.bodyIlluminatedFraction = look->illuminatedFraction;
        disc.phaseAngleDeg = look->phaseAngleDeg;
        disc.distanceAu = look->distanceAu;
        disc.moonSemidiameterArcsec =
            std::asin(ephemeris::kMoonRadius * ephemeris::kEarthRadiusKm / norm(moon.at(jc))) *
            sky::kArcsecondsPerRadian;
        disc.rings = body->number == 6;  // Saturn
        LocalCircumstances whole = computeLocalCircumstances(inner->elements, site);
        if (whole.outcome == LocalOutcome::Occulted) {
          disc.second =
              seenAt(whole.immersion, *inner, axisRa, site, moon, sun, discLook, request.telescope);
          disc.third =
              seenAt(whole.emersion, *inner, axisRa, site, moon, sun, discLook, request.telescope);
        }
        LocalCircumstances middle = computeLocalCircumstances(centre->elements, site);
        if (middle.outcome == LocalOutcome::Occulted) {
          disc.centreDisappearance = centre->dateJd + middle.immersion.ut / 24;
          disc.centreReappearance = centre->dateJd + middle.emersion.ut / 24;
        }
        if (predict && predict(ev)) {
          ev.prediction = predictEvent(eph, outer, named, *ev.site);
          if (disc.second) {
            EventPrediction p = predictEvent(eph, *inner, named, *ev.site);
            disc.secondPrediction = p.immersion;
            disc.thirdPrediction = p.emersion;
          }
        }
        ev.disc = std::move(disc);
        events.push_back(std::move(ev));
        siteOf.push_back(s);
      }
    }
  }
  // By C1, then by site.
  std::vector<std::size_t> order(events.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (events[a].immersion.julianDayUt != events[b].immersion.julianDayUt) {
      return events[a].immersion.julianDayUt < events[b].immersion.julianDayUt;
    }
    return siteOf[a] < siteOf[b];
  });
  std::vector<OccultationEvent> sorted;
  sorted.reserve(events.size());
  for (std::size_t i : order) {
    sorted.push_back(std::move(events[i]));
  }
  return sorted;
}

}  // namespace ocultacoes::eventos
