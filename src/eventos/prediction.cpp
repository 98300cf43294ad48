#include "eventos/prediction.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ephemeris/element_fit.hpp"
#include "geometry/altitude.hpp"
#include "geometry/constants.hpp"
#include "geometry/cusp_angle.hpp"
#include "geometry/plane_state.hpp"
#include "limits/limit_walk.hpp"
#include "local/local_circumstances.hpp"
#include "sky/interval_minimum.hpp"
#include "sky/limb_profile.hpp"
#include "sky/moon_orientation.hpp"

namespace ocultacoes::eventos {

using sky::kArcsecondsPerRadian;
using sky::kDegToRad;
using sky::kRadToDeg;
using sky::MoonOrientation;
using sky::normalisePositive;
using sky::siteVector;

namespace {

using ephemeris::kEarthRadiusKm;
using ephemeris::Vec3;

/// The sites moved east, west, north and south by kCoefficientStepDeg,
/// for A and B.
struct MovedSites {
  ObserverSite east, west, north, south;
};

MovedSites movedSites(const companion::GeoSite& site) {
  auto moved = [&](double dLat, double dLon) {
    companion::GeoSite s = site;
    s.latitude += dLat;
    s.longitudeEast += dLon;
    return companion::toObserverSite(s);
  };
  const double h = kCoefficientStepDeg;
  return {moved(0, h), moved(0, -h), moved(h, 0), moved(-h, 0)};
}

/// How far a site is from the shadow's edge at t on the fundamental plane:
/// u^2 + v^2 - L^2 (Earth radii squared), zero at a contact; NaN where the
/// altitude has no value.
double edgeGap(const ElementSet& e, const ObserverSite& site, double t) {
  PlaneState p = evaluatePlane(e, site, t);
  if (!p.altitudeDefined) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return p.u * p.u + p.v * p.v - p.L * p.L;
}

/// A and B of a contact at t (hours from T0), minutes per degree: the
/// contact's instant t(p) solves g(t, p) = 0 for the edge gap g, so
/// dt/dp = -(dg/dp)/(dg/dt); dg/dp is the central difference over the
/// sites moved by kCoefficientStepDeg at the contact's instant, dg/dt that
/// over 0.36 s either side. Against central differences of the contacts the
/// core finds for the moved sites, this differs by terms of the step
/// squared (below 1e-4 minutes per degree) and carries none of the solver's
/// tolerance; the UT of a contact is its t plus a constant.
void coefficients(const ElementSet& e, const ObserverSite& here, const MovedSites& moved, double t,
                  ContactPrediction& p) {
  constexpr double kTimeStepHours = 1e-4;
  const double h = kCoefficientStepDeg;
  double rate = (edgeGap(e, here, t + kTimeStepHours) - edgeGap(e, here, t - kTimeStepHours)) /
                (2 * kTimeStepHours);
  double perLongitude = (edgeGap(e, moved.east, t) - edgeGap(e, moved.west, t)) / (2 * h);
  double perLatitude = (edgeGap(e, moved.north, t) - edgeGap(e, moved.south, t)) / (2 * h);
  double a = -perLongitude / rate * 60;
  double b = -perLatitude / rate * 60;
  if (std::isfinite(a) && std::isfinite(b)) {
    p.coefficientA = a;
    p.coefficientB = b;
  }
}

struct Sky {
  Vec3 moonKm, sunKm, siteKm;  // geocentric, true equator and equinox of date
  double localSiderealDeg;
};

Sky skyAt(const PredictionSky& from, const ObserverSite& obs, const companion::GeoSite& site,
          double jdUt, double t, double jdTt) {
  Sky s{};
  s.localSiderealDeg = from.localSiderealDeg(jdUt, t, site);
  s.moonKm = from.moonKm(jdTt);
  s.sunKm = from.sunKm(jdTt);
  s.siteKm = kEarthRadiusKm * siteVector(obs.rhoCosPhi, obs.rhoSinPhi, s.localSiderealDeg);
  return s;
}

/// The sky asked of the ephemeris at each instant.
class EphemerisSky final : public PredictionSky {
 public:
  explicit EphemerisSky(const ephemeris::Ephemeris& eph) : eph_(eph) {}
  Vec3 moonKm(double jdTt) const override { return eph_.moonKm(jdTt); }
  Vec3 sunKm(double jdTt) const override { return eph_.sunKm(jdTt); }
  double localSiderealDeg(double jdUt, double, const companion::GeoSite& site) const override {
    return eph_.siderealTimeDeg(jdUt) + site.longitudeEast;
  }
  double obliquityDeg(double jdTt) const override { return eph_.obliquityDeg(jdTt); }
  double nutationLongitudeDeg(double jdTt) const override {
    return eph_.nutationLongitudeDeg(jdTt);
  }

 private:
  const ephemeris::Ephemeris& eph_;
};

ContactPrediction predictContact(const PredictionSky& from, const LocalInstant& at,
                                 const TrackElements& fit, const companion::GeoSite& site,
                                 const MovedSites& moved, const sky::LimbGrid* limbGrid,
                                 bool disappearance) {
  const ElementSet& e = fit.elements;
  ObserverSite obs = companion::toObserverSite(site);
  double jdUt = fit.dateJd + at.ut / 24;
  double jdTt = fit.dateJd + (e.T0 + at.t) / 24;
  Sky sky = skyAt(from, obs, site, jdUt, at.t, jdTt);
  Vec3 topo = sky.moonKm - sky.siteKm;

  ContactPrediction p{};
  p.vertexAngle = at.vertexAngle;
  p.brightLimbAngle = brightLimbPositionAngle(sky.moonKm, sky.sunKm, sky.siteKm);
  CuspAngle cusp = cuspAngle(at.positionAngle, p.brightLimbAngle);
  p.cuspAngle = cusp.angle;
  p.cusp = cusp.cusp;

  MoonOrientation face =
      moonOrientation(topo, jdTt, from.obliquityDeg(jdTt), from.nutationLongitudeDeg(jdTt));
  p.axisPositionAngle = face.axisPositionAngleDeg;
  p.axisAngle = normalisePositive(at.positionAngle - face.axisPositionAngleDeg);
  p.librationLongitude = face.librationLongitudeDeg;
  p.librationLatitude = face.librationLatitudeDeg;

  // The Moon's topocentric place on the site's horizon.
  Vec3 m = unit(topo);
  double raDeg = std::atan2(m.y, m.x) * kRadToDeg;
  double decRad = std::asin(std::clamp(m.z, -1.0, 1.0));
  double hourAngleRad = (sky.localSiderealDeg - raDeg) * kDegToRad;
  double latRad = site.latitude * kDegToRad;
  Altitude alt =
      starAltitude(obs.latRad, std::sin(decRad), std::cos(decRad), std::cos(hourAngleRad));
  p.moonAltitude = alt.apparentAlt;
  p.moonAzimuth = normalisePositive(
      std::atan2(-std::cos(decRad) * std::sin(hourAngleRad),
                 std::sin(decRad) * std::cos(latRad) -
                     std::cos(decRad) * std::sin(latRad) * std::cos(hourAngleRad)) *
      kRadToDeg);

  // How the star meets the limb: on the fundamental plane the site moves
  // relative to the shadow at (a, b) and stands at (u, v) from its axis, L
  // from it at the contact; the Moon's distance from the site turns Earth
  // radii into angles.
  sky::ContactMotion motion =
      sky::contactMotion(evaluatePlane(e, obs, at.t), norm(topo) / kEarthRadiusKm);
  p.normalSpeed = motion.normalSpeed;
  p.contactAngle = motion.contactAngle;

  if (p.contactAngle <= kIllConditionedDeg) {
    coefficients(e, obs, moved, at.t, p);
  }
  if (limbGrid != nullptr) {
    p.limb = sky::limbCorrection(*limbGrid, {p.librationLongitude, p.librationLatitude, norm(topo)},
                                 p.axisAngle, motion, disappearance,
                                 ephemeris::kMoonRadius * kEarthRadiusKm);
  }
  return p;
}

/// A site on the ellipsoid as an Earth-centred vector, km.
Vec3 earthCentred(double latitudeDeg, double longitudeEastDeg, double heightMetres) {
  const double a = kEquatorialRadiusMetres / 1000;
  const double e2 = 1 - kAxisRatio * kAxisRatio;
  double phi = latitudeDeg * kDegToRad;
  double lambda = longitudeEastDeg * kDegToRad;
  double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  double h = heightMetres / 1000;
  return {(n + h) * std::cos(phi) * std::cos(lambda), (n + h) * std::cos(phi) * std::sin(lambda),
          (n * (1 - e2) + h) * std::sin(phi)};
}

struct Offset {
  double km;
  double azimuthDeg;
};

Offset offsetTo(const companion::GeoSite& site, double latitudeDeg, double longitudeEastDeg) {
  Vec3 from = earthCentred(site.latitude, site.longitudeEast, site.heightMetres);
  Vec3 d = earthCentred(latitudeDeg, longitudeEastDeg, site.heightMetres) - from;
  double phi = site.latitude * kDegToRad;
  double lambda = site.longitudeEast * kDegToRad;
  Vec3 east{-std::sin(lambda), std::cos(lambda), 0};
  Vec3 north{-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)};
  return {norm(d), normalisePositive(std::atan2(dot(d, east), dot(d, north)) * kRadToDeg)};
}

std::optional<LimitNotice> nearestLimitFrom(const ElementSet& elements,
                                            const companion::GeoSite& site,
                                            const LocalCircumstances& here) {
  constexpr int kSamples = 60;
  constexpr double kReachKm = 150;
  double cosLat = std::max(std::cos(site.latitude * kDegToRad), 0.05);
  double half = std::min(kReachKm / (111.32 * cosLat), 20.0);  // degrees of longitude
  double step = 2 * half / kSamples;
  // A site moved by d on the ground moves by at most d on the fundamental
  // plane, so m changes by at most d/L there: only the limit on the side of
  // m can come within reach, and only when |m| is that near 1 (with room
  // for the altitude factor and the change of the relative motion).
  double reachM = 1.05 * kLimitNoticeKm / (elements.L0 * kEarthRadiusKm);
  if (!std::isfinite(here.m) || here.m == 0 || 1 - std::fabs(here.m) > reachM) {
    return std::nullopt;
  }
  std::optional<LimitNotice> best;
  for (LimitSide side : {here.m > 0 ? LimitSide::Northern : LimitSide::Southern}) {
    // Longitudes of the core are positive west.
    double west0 = -site.longitudeEast - half;
    LimitLine line(elements, limitSideValue(side), site.heightMetres);
    // The latitude of the last point found, NaN where there was none.
    double pointLatitude = 0;
    auto distanceAt = [&](LimitLine& on, double longitudeWest) -> std::optional<Offset> {
      LimitRow row = on.at(longitudeWest);
      pointLatitude = std::numeric_limits<double>::quiet_NaN();
      if (row.outcome != LimitRowOutcome::Point) {
        return std::nullopt;
      }
      pointLatitude = row.latitude;
      return offsetTo(site, row.latitude, -longitudeWest);
    };
    int bestK = -1;
    double bestKm = std::numeric_limits<double>::infinity();
    Offset bestOffset{};
    double latitudes[kSamples + 1];
    for (int k = 0; k <= kSamples; ++k) {
      std::optional<Offset> o = distanceAt(line, west0 + k * step);
      latitudes[k] = pointLatitude;
      if (o && o->km < bestKm) {
        bestKm = o->km;
        bestK = k;
        bestOffset = *o;
      }
    }
    if (bestK < 0) {
      continue;
    }
    // Between its samples the line comes no nearer the site than the
    // nearest sample less the length of the line from it to the next one
    // (taken as 1.5 chords and 1 km): when that is beyond reach, so is the
    // refined point, and the refinement is not needed.
    if (bestK > 0 && bestK < kSamples) {
      Vec3 at = earthCentred(latitudes[bestK], -(west0 + bestK * step), site.heightMetres);
      double longest = 0;
      for (int k : {bestK - 1, bestK + 1}) {
        longest = std::max(
            longest, norm(earthCentred(latitudes[k], -(west0 + k * step), site.heightMetres) - at));
      }
      if (bestKm - 1.5 * longest - 1 > kLimitNoticeKm) {  // false when a neighbour is NaN
        continue;
      }
    }
    // Parabolas, else the golden section, over the longitudes either side
    // of the nearest sample; every point met is kept when it is nearer.
    double lo = west0 + (bestK - 1) * step;
    double hi = west0 + (bestK + 1) * step;
    LimitLine fine(elements, limitSideValue(side), site.heightMetres);
    // From a fresh start the line may find no point at the nearest sample:
    // the sample's own point then stands.
    Offset found = distanceAt(fine, west0 + bestK * step).value_or(bestOffset);
    auto at = [&](double lon) {
      std::optional<Offset> o = distanceAt(fine, lon);
      if (o && o->km < found.km) {
        found = *o;
      }
      return o ? o->km : std::numeric_limits<double>::infinity();
    };
    sky::leastDistanceOnInterval(
        at, lo, west0 + bestK * step, hi, found.km,
        {.parabolaStep = 1e-10, .parabolaPasses = 12, .goldenWidth = 1e-9, .goldenSteps = 40});
    if (found.km <= kLimitNoticeKm && (!best || found.km < best->distanceKm)) {
      best = LimitNotice{side, found.km, found.azimuthDeg};
    }
  }
  return best;
}

}  // namespace

std::optional<LimitNotice> nearestLimit(const ElementSet& elements,
                                        const companion::GeoSite& site) {
  return nearestLimitFrom(elements, site,
                          computeLocalCircumstances(elements, companion::toObserverSite(site)));
}

EventPrediction predictEvent(const ephemeris::Ephemeris& eph, const TrackElements& fit,
                             const ephemeris::StarRecord& star, const companion::GeoSite& site,
                             const sky::LimbGrid* limbGrid) {
  return predictEvent(EphemerisSky(eph), fit, star, site,
                      computeLocalCircumstances(fit.elements, companion::toObserverSite(site)),
                      limbGrid);
}

EventPrediction predictEvent(const PredictionSky& sky, const TrackElements& fit,
                             const ephemeris::StarRecord& star, const companion::GeoSite& site,
                             const LocalCircumstances& lc, const sky::LimbGrid* limbGrid) {
  const ElementSet& e = fit.elements;

  EventPrediction p{};
  p.deltaTSeconds = e.deltaT;
  p.raJ2000Deg = star.raDeg;
  p.decJ2000Deg = star.decDeg;
  p.hip = star.hip;
  p.sao = star.sao;
  p.hd = star.hd;
  p.hr = star.hr;
  p.component = star.component;
  p.doubleStar = star.doubleStar;
  p.variableType = star.variableType;
  p.spectralType = star.spectralType;
  p.bMinusV = star.bMinusV;
  p.variableMaxMag = star.variableMaxMag;
  p.variableMinMag = star.variableMinMag;
  p.variableMinIsLimit = star.variableMinIsLimit;
  p.wds = star.wds;
  p.discoverer = star.discoverer;
  p.wdsYear = star.wdsYear;
  p.wdsThetaDeg = star.wdsThetaDeg;
  p.wdsRhoArcsec = star.wdsRhoArcsec;
  p.maximumJdUt = fit.dateJd + lc.maximum.ut / 24;
  p.maximumM = lc.m;
  double maxJdTt = fit.dateJd + (e.T0 + lc.maximum.t) / 24;
  Vec3 moon = sky.moonKm(maxJdTt);
  Vec3 sun = sky.sunKm(maxJdTt);
  p.elongationDeg = std::atan2(norm(cross(moon, sun)), dot(moon, sun)) * kRadToDeg;
  p.limit = nearestLimitFrom(e, site, lc);
  p.grazing = p.limit && p.limit->distanceKm <= kGrazingKm;
  if (lc.outcome == LocalOutcome::Occulted) {
    MovedSites moved = movedSites(site);
    p.immersion = predictContact(sky, lc.immersion, fit, site, moved, limbGrid, true);
    p.emersion = predictContact(sky, lc.emersion, fit, site, moved, limbGrid, false);
  }
  return p;
}

}  // namespace ocultacoes::eventos
