#include "mapa/map_sites.hpp"

#include <cmath>
#include <limits>

#include "geometry/constants.hpp"
#include "mapa/line_point.hpp"
#include "mapa/map_area.hpp"

namespace ocultacoes::mapa {
namespace {

// The tangent of a limit is taken between its points this far apart in longitude.
constexpr double kTangentStepDeg = 0.005;
constexpr int kRefinements = 2;

struct LocalKm {
  double x, y;  // km east and north of the site
};

// The distance, km, from the site to the limit line `targetM` at its
// height; NaN when the solver finds no point of the line near it.
double distanceToLimit(const ElementSet& elements, const companion::GeoSite& site, double targetM,
                       double startT) {
  double cosLat = std::cos(site.latitude * DR);
  auto local = [&](double lon, double lat) {
    return LocalKm{std::remainder(lon - site.longitudeEast, 360.0) * cosLat * kKmPerDegree,
                   (lat - site.latitude) * kKmPerDegree};
  };
  double t = startT;
  double latitude = site.latitude;
  double longitude = site.longitudeEast;
  double distance = std::numeric_limits<double>::quiet_NaN();
  for (int pass = 0; pass <= kRefinements; ++pass) {
    LinePoint a{}, b{};
    double tb = 0, latb = 0;
    if (!solveLinePointEast(elements, longitude, targetM, site.heightMetres, t, latitude, a)) {
      return distance;
    }
    tb = t;
    latb = latitude;
    if (!solveLinePointEast(elements, longitude + kTangentStepDeg, targetM, site.heightMetres, tb,
                            latb, b)) {
      return distance;
    }
    LocalKm pa = local(longitude, a.latitude);
    LocalKm pb = local(longitude + kTangentStepDeg, b.latitude);
    double dx = pb.x - pa.x, dy = pb.y - pa.y;
    double length = std::hypot(dx, dy);
    if (!(length > 0)) {
      return distance;
    }
    // The site is the origin: its distance from the line through pa and pb,
    // and the foot of the perpendicular, as a fraction along pa -> pb.
    distance = std::fabs(dx * pa.y - dy * pa.x) / length;
    double along = -(pa.x * dx + pa.y * dy) / (length * length);
    double footLongitude = longitude + along * kTangentStepDeg;
    if (!std::isfinite(footLongitude) || std::fabs(footLongitude - longitude) < 1e-9) {
      break;
    }
    longitude = footLongitude;
  }
  return distance;
}

}  // namespace

std::string_view zoneName(SiteZone zone) {
  switch (zone) {
    case SiteZone::Occulted:
      return "ocultada";
    case SiteZone::Graze:
      return "rasante";
    case SiteZone::NotOcculted:
      return "nao_ocultada";
    case SiteZone::BelowMinimum:
      return "abaixo_do_horizonte";
    case SiteZone::NoResult:
      break;
  }
  return "sem_solucao";
}

std::string_view sideName(const MapSite& site) {
  if (!site.nearestLimit || !std::isfinite(site.limitDistanceKm)) {
    return "";
  }
  return site.limitDistanceKm >= 0 ? "dentro" : "fora";
}

MapSite classifySite(const ElementSet& elements, const companion::GeoSite& site,
                     double minAltitudeDeg) {
  MapSite out{site, companion::computeSiteResult(elements, site, minAltitudeDeg),
              SiteZone::NoResult, std::numeric_limits<double>::quiet_NaN(), std::nullopt};
  out.result.site = nullptr;
  const companion::SiteResult& r = out.result;
  double startT = std::isfinite(r.local.maximum.t) ? r.local.maximum.t : 0;
  for (LineKind limit : {LineKind::Northern, LineKind::Southern}) {
    double d = distanceToLimit(elements, site, lineTargetM(limit), startT);
    if (std::isfinite(d) && !(d >= std::fabs(out.limitDistanceKm))) {
      out.limitDistanceKm = d;
      out.nearestLimit = limit;
    }
  }
  // Inside the shadow is the side of the limit toward the centre line: m
  // below +1 for the northern limit, above -1 for the southern.
  if (out.nearestLimit && std::isfinite(r.local.m)) {
    bool inside = *out.nearestLimit == LineKind::Northern ? r.local.m <= 1 : r.local.m >= -1;
    out.limitDistanceKm = inside ? out.limitDistanceKm : -out.limitDistanceKm;
  }
  switch (r.outcome) {
    case companion::SiteOutcome::Occulted:
    case companion::SiteOutcome::NotOcculted: {
      bool up = r.outcome == companion::SiteOutcome::Occulted || !r.maximumLow;
      if (!up) {
        out.zone = SiteZone::BelowMinimum;
      } else if (std::fabs(out.limitDistanceKm) <= kGrazeZoneKm) {
        out.zone = SiteZone::Graze;
      } else {
        out.zone = r.outcome == companion::SiteOutcome::Occulted ? SiteZone::Occulted
                                                                 : SiteZone::NotOcculted;
      }
      break;
    }
    case companion::SiteOutcome::BelowHorizon:
      out.zone = SiteZone::BelowMinimum;
      break;
    case companion::SiteOutcome::NoSolution:
      break;
  }
  return out;
}

MapSite classifyDiscSite(const ElementSet& outer, const ElementSet& inner,
                         const companion::GeoSite& site, double minAltitudeDeg) {
  MapSite out = classifySite(outer, site, minAltitudeDeg);
  out.disc = DiscLimit::Outer;
  MapSite whole = classifySite(inner, site, minAltitudeDeg);
  if (whole.nearestLimit && std::isfinite(whole.limitDistanceKm) &&
      !(std::fabs(out.limitDistanceKm) <= std::fabs(whole.limitDistanceKm))) {
    out.nearestLimit = whole.nearestLimit;
    out.limitDistanceKm = whole.limitDistanceKm;
    out.disc = DiscLimit::Inner;
    bool seen = out.zone == SiteZone::Occulted || out.zone == SiteZone::NotOcculted;
    if (seen && std::fabs(out.limitDistanceKm) <= kGrazeZoneKm) {
      out.zone = SiteZone::Graze;
    }
  }
  return out;
}

}  // namespace ocultacoes::mapa
