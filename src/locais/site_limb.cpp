/*
 * Finds how the real lunar limb shifts each contact of one site. siteLimb hands the immersion and
 * emersion instants to contactLimb, which places the Moon as seen from the site, derives its
 * libration, axis angle and motion, and passes them with the height grid to sky::limbCorrection. A
 * site without contacts gets an empty SiteLimb.
 */
#include "locais/site_limb.hpp"

#include "ephemeris/element_fit.hpp"
#include "geometry/plane_state.hpp"
#include "sky/angles.hpp"
#include "sky/moon_orientation.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::locais {

namespace {

sky::LimbCorrection contactLimb(const ephemeris::Ephemeris& eph, const sky::LimbGrid& grid,
                                const ElementSet& e, double dayJd, const companion::GeoSite& site,
                                const LocalInstant& at, bool disappearance) {
  using ephemeris::kEarthRadiusKm;
  ObserverSite obs = companion::toObserverSite(site);
  // The hours at.ut count from 0 h of the day and at.t from T0, so each date adds its own; the
  // sidereal time needs UT, the Moon's place TT.
  double jdUt = dayJd + at.ut / 24;
  double jdTt = dayJd + (e.T0 + at.t) / 24;
  double localSidereal = eph.siderealTimeDeg(jdUt) + site.longitudeEast;
  // Subtracting the site's geocentric vector makes the Moon topocentric, so libration and distance
  // hold for this site.
  sky::Vec3 topo = eph.moonKm(jdTt) -
                   kEarthRadiusKm * sky::siteVector(obs.rhoCosPhi, obs.rhoSinPhi, localSidereal);
  sky::MoonOrientation face =
      sky::moonOrientation(topo, jdTt, eph.obliquityDeg(jdTt), eph.nutationLongitudeDeg(jdTt));
  double distanceKm = norm(topo);
  sky::ContactMotion motion =
      sky::contactMotion(evaluatePlane(e, obs, at.t), distanceKm / kEarthRadiusKm);
  // The difference may be negative, as 10 - 20 = -10, hence the normalisation.
  return sky::limbCorrection(grid,
                             {face.librationLongitudeDeg, face.librationLatitudeDeg, distanceKm},
                             sky::normalisePositive(at.positionAngle - face.axisPositionAngleDeg),
                             motion, disappearance, ephemeris::kMoonRadius * kEarthRadiusKm);
}

}  // namespace

SiteLimb siteLimb(const ephemeris::Ephemeris& eph, const sky::LimbGrid& grid,
                  const ElementSet& elements, double dayJd, const SiteResult& result) {
  SiteLimb limb;
  if (result.hasContacts) {
    limb.immersion =
        contactLimb(eph, grid, elements, dayJd, *result.site, result.local.immersion, true);
    limb.emersion =
        contactLimb(eph, grid, elements, dayJd, *result.site, result.local.emersion, false);
  }
  return limb;
}

}  // namespace ocultacoes::locais
