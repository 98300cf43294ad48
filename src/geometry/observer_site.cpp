#include "geometry/observer_site.hpp"

#include <cmath>
#include <vector>

#include "dialogue/console.hpp"
#include "dialogue/texts.hpp"
#include "elements/element_set.hpp"
#include "geometry/constants.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes {

ObserverSite siteFromGeodetic(double latitudeDeg, double longitudeDeg, double heightMetres) {
  ObserverSite site{};
  site.latitude = latitudeDeg;
  site.longitude = longitudeDeg;
  site.height = heightMetres;
  site.latRad = DR * latitudeDeg;
  if (latitudeDeg == 90 || latitudeDeg == -90) {
    double sign = latitudeDeg > 0 ? 1.0 : -1.0;
    site.reducedLat = sign * (kPi / 2);
    site.rhoSinPhi = sign * (kAxisRatio + heightMetres / kEquatorialRadiusMetres);
    site.rhoCosPhi = 0;
    return site;
  }
  site.reducedLat = std::atan(std::tan(site.latRad) * kAxisRatio);
  site.rhoSinPhi = std::sin(site.reducedLat) * kAxisRatio +
                   (std::sin(site.latRad) * heightMetres) / kEquatorialRadiusMetres;
  site.rhoCosPhi =
      (std::cos(site.latRad) * heightMetres) / kEquatorialRadiusMetres + std::cos(site.reducedLat);
  return site;
}

ObserverSite askObserverSite(Console& console, const ElementSet& elements) {
  console.clearScreen();
  console.writeLine(texts::kTitleLine);
  console.writeLine(texts::kCreditLine);
  console.writeLine(elements.title);
  console.writeLine("");
  std::string city = askText(console, texts::kCityPrompt);
  std::vector<double> lat = askNumbers(console, texts::kLatitudePrompt, 3);
  std::vector<double> lon = askNumbers(console, texts::kLongitudePrompt, 3);
  double height = askNumber(console, texts::kHeightPrompt);
  ObserverSite site = siteFromGeodetic(dmsToDegrees(lat[0], lat[1], lat[2]),
                                       dmsToDegrees(lon[0], lon[1], lon[2]), height);
  site.city = city;
  return site;
}

}  // namespace ocultacoes
