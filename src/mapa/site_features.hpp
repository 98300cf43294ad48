#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>

#include "mapa/path_document.hpp"

namespace ocultacoes::mapa {

/// The properties of a site in the map's GeoJSON and KML: nome, zona (see
/// zoneName), resultado (as ocultacoes-locais names it), m (shadow radii at
/// the closest approach, 1e-7), distancia_limite_km (to the nearer limit,
/// 1e-3 km, > 0 inside the shadow, null when none is found), lado ("dentro"
/// or "fora" the shadow, null when no limit is found) and limite_proximo ("norte", "sul" or
/// null), imersao, maxima, emersao (UT as the lines' times, null when the
/// site has none), alt_estrela (the star's apparent altitude at the maximum,
/// degrees, 1e-4) and altitude_m (the site's height).
nlohmann::json siteProperties(const PathDocument& document, const MapSite& site);

/// What a site sees in one line of text (a GPS waypoint's description):
/// "ocultada: D ..., R ...; zona rasante; dentro, 0.450 km do limite sul".
std::string siteSummary(const PathDocument& document, const MapSite& site);

/// A GeoJSON Point Feature per site, in the order read.
nlohmann::json siteFeatures(const PathDocument& document);

/// A KML Folder "Locais" with a Placemark (a Point and its properties as
/// ExtendedData, styled by zone) per site; nothing without sites.
void writeKmlSites(std::ostream& out, const PathDocument& document);

}  // namespace ocultacoes::mapa
