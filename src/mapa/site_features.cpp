/*
 * Turns the sites already computed in a path document into GeoJSON point features, KML placemarks
 * and one-line text summaries. The property set is built in one place, which both the GeoJSON and
 * the KML go through, so a change there reaches both outputs; the text summary reads the results
 * directly. Nothing here computes circumstances: the functions read the document and check its
 * flags and finiteness before giving a time or distance.
 */
#include "mapa/site_features.hpp"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <cmath>
#include <ostream>

#include "companion/json_number.hpp"

namespace ocultacoes::mapa {
namespace {

constexpr int kCoordinateDecimals = 6;

// The JSON type depends on the document: text when it has a day, otherwise a number rounded to 7
// decimals. A reader must accept both, as well as null.
nlohmann::json timeOrNull(const PathDocument& document, bool has, double ut) {
  if (!has || !std::isfinite(ut)) {
    return nullptr;
  }
  if (document.day) {
    return utText(document, ut);
  }
  return companion::roundTo(ut, 7);
}

nlohmann::json numberOrNull(double value, int decimals) {
  if (!std::isfinite(value)) {
    return nullptr;
  }
  // Adding 0.0 turns a negative zero into plain zero, so -0.0002 at 3 decimals does not come out
  // as "-0.0".
  return companion::roundTo(value, decimals) + 0.0;
}

// aabbggrr of the marker of a zone.
const char* kmlZoneColour(SiteZone zone) {
  // There is no default, so a compiler can warn when a new zone is not listed; the grey after the
  // switch serves the two zones that break. In the graze colour ff0161e6, ff is the opacity, 01
  // blue, 61 green and e6 red, an orange.
  switch (zone) {
    case SiteZone::Occulted:
      return "ff993c5e";
    case SiteZone::Graze:
      return "ff0161e6";
    case SiteZone::NotOcculted:
      return "ffffffff";
    case SiteZone::BelowMinimum:
    case SiteZone::NoResult:
      break;
  }
  return "ff9a9a9a";
}

std::string valueText(const nlohmann::json& value) {
  if (value.is_null()) {
    return "";
  }
  // A string is taken as it is because dump would put quotes around it.
  return value.is_string() ? value.get<std::string>()
                           : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

nlohmann::json siteProperties(const PathDocument& document, const MapSite& m) {
  const companion::SiteResult& r = m.result;
  // The flags decide what is read from the local result: contacts for immersion and emersion, the
  // maximum for m, its time and the altitude. The json(nullptr) casts give both branches of a
  // conditional the same type.
  return {{"nome", m.site.name},
          {"zona", zoneName(m.zone)},
          {"resultado", companion::outcomeName(r.outcome)},
          {"m", r.hasMaximum ? numberOrNull(r.local.m, 7) : nlohmann::json(nullptr)},
          {"distancia_limite_km", numberOrNull(m.limitDistanceKm, 3)},
          {"lado", sideName(m).empty() ? nlohmann::json(nullptr) : nlohmann::json(sideName(m))},
          {"limite_proximo", m.nearestLimit ? nlohmann::json(lineName(*m.nearestLimit, m.disc))
                                            : nlohmann::json(nullptr)},
          {"imersao", timeOrNull(document, r.hasContacts, r.local.immersion.ut)},
          {"maxima", timeOrNull(document, r.hasMaximum, r.local.maximum.ut)},
          {"emersao", timeOrNull(document, r.hasContacts, r.local.emersion.ut)},
          {"alt_estrela",
           r.hasMaximum ? numberOrNull(r.local.maximum.apparentAlt, 4) : nlohmann::json(nullptr)},
          {"altitude_m", m.site.heightMetres}};
}

std::string siteSummary(const PathDocument& document, const MapSite& m) {
  const companion::SiteResult& r = m.result;
  std::string text(companion::outcomeName(r.outcome));
  if (r.hasContacts) {
    // Contacts take precedence, so the maximum is given only for a site without them.
    text += fmt::format(": D {}, R {}", utText(document, r.local.immersion.ut),
                        utText(document, r.local.emersion.ut));
  } else if (r.hasMaximum) {
    text += fmt::format(": máxima {}", utText(document, r.local.maximum.ut));
  }
  text += fmt::format("; zona {}", zoneName(m.zone));
  if (m.nearestLimit && std::isfinite(m.limitDistanceKm)) {
    // The sign is dropped since the side is already in words: -0.45 prints as 0.450 km.
    text += fmt::format("; {}, {:.3f} km do limite {}", sideName(m), std::fabs(m.limitDistanceKm),
                        lineName(*m.nearestLimit, m.disc));
  }
  return text;
}

nlohmann::json siteFeatures(const PathDocument& document) {
  nlohmann::json features = nlohmann::json::array();
  for (const MapSite& m : document.sites) {
    features.push_back({{"type", "Feature"},
                        {"geometry",
                         {{"type", "Point"},
                          {"coordinates",
                           {companion::roundTo(m.site.longitudeEast, kCoordinateDecimals),
                            companion::roundTo(m.site.latitude, kCoordinateDecimals)}}}},
                        {"properties", siteProperties(document, m)}});
  }
  return features;
}

void writeKmlSites(std::ostream& out, const PathDocument& document) {
  if (document.sites.empty()) {
    return;
  }
  // A placemark finds its style through the id "local-" plus the zone name, so a new zone must be
  // added to this list too.
  for (SiteZone zone : {SiteZone::Occulted, SiteZone::Graze, SiteZone::NotOcculted,
                        SiteZone::BelowMinimum, SiteZone::NoResult}) {
    fmt::print(out,
               "<Style id=\"local-{}\"><IconStyle><color>{}</color><Icon><href>"
               "http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png</href></Icon>"
               "</IconStyle></Style>\n",
               zoneName(zone), kmlZoneColour(zone));
  }
  out << "<Folder><name>Locais</name>\n";
  for (const MapSite& m : document.sites) {
    nlohmann::json properties = siteProperties(document, m);
    fmt::print(out, "<Placemark><name>{}</name><styleUrl>#local-{}</styleUrl>\n<ExtendedData>",
               xmlEscape(utf8Text(m.site.name)), zoneName(m.zone));
    // nlohmann::json keeps its keys sorted, so the data come out alphabetically, not in the order
    // siteProperties writes them. The name is skipped because the placemark already carries it.
    for (const auto& [key, value] : properties.items()) {
      if (key == "nome") {
        continue;
      }
      fmt::print(out, "<Data name=\"{}\"><value>{}</value></Data>", key,
                 xmlEscape(valueText(value)));
    }
    // The third coordinate is a fixed 0; the site's height travels only as altitude_m.
    fmt::print(out,
               "</ExtendedData>\n<Point><coordinates>{:.6f},{:.6f},0</coordinates></Point>"
               "</Placemark>\n",
               m.site.longitudeEast, m.site.latitude);
  }
  out << "</Folder>\n";
}

}  // namespace ocultacoes::mapa
