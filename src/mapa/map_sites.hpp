#pragma once

#include <optional>
#include <string_view>

#include "companion/coordinates.hpp"
#include "companion/site_result.hpp"
#include "elements/element_set.hpp"
#include "mapa/path_lines.hpp"

namespace ocultacoes::mapa {

/// Half the width of the graze zone about each limit line, km.
inline constexpr double kGrazeZoneKm = 5;

/// What a site of the map sees, as the map colours it.
enum class SiteZone {
  Occulted,      // occulted, farther than kGrazeZoneKm from both limits
  Graze,         // within kGrazeZoneKm of a limit line at the site's height, star up
  NotOcculted,   // not occulted, farther than kGrazeZoneKm from both limits
  BelowMinimum,  // the star below the minimum altitude (at both contacts, or at the maximum)
  NoResult,      // the local circumstances have no solution
};

/// "ocultada", "rasante", "nao_ocultada", "abaixo_do_horizonte", "sem_solucao".
std::string_view zoneName(SiteZone zone);

/// A site of the map with what the core computes for it.
struct MapSite {
  companion::GeoSite site;
  companion::SiteResult result;  // the local circumstances (result.site is left null)
  SiteZone zone;
  double limitDistanceKm;                // to the nearer limit, km, > 0 inside the shadow (the side
                                         // of the centre line), < 0 outside; NaN when none is found
  std::optional<LineKind> nearestLimit;  // that limit
  DiscLimit disc = DiscLimit::None;      // a disc's: the shadow that limit bounds
};

/// "dentro" (the site on the shadow's side of its nearer limit) or "fora";
/// empty when no limit is found.
std::string_view sideName(const MapSite& site);

/// The local circumstances of a site (the sites table's computation) and
/// its distance from each limit line at the site's own height: the limit's
/// point at the site's longitude, from the core's line solver, and the
/// foot of the perpendicular from the site on the line's tangent there,
/// refined twice at the foot's longitude; distances on the sphere of mean
/// radius, in a local plane about the site.
MapSite classifySite(const ElementSet& elements, const companion::GeoSite& site,
                     double minAltitudeDeg);

/// A site of a planet's or an asteroid's map: what it sees of the disc's
/// outer set (its contacts are C1 and C4, as the event search lists a
/// disc's event), the nearer limit of all four (outer and inner) with its
/// signed distance, and a graze when that one is within kGrazeZoneKm.
MapSite classifyDiscSite(const ElementSet& outer, const ElementSet& inner,
                         const companion::GeoSite& site, double minAltitudeDeg);

}  // namespace ocultacoes::mapa
