#include "mapa/natural_earth.hpp"

namespace ocultacoes::mapa {
namespace {
// Generated once from the Natural Earth shapefile; see data/naturalearth.
#include "naturalearth_110m.inc"
}  // namespace

NaturalEarthLayer landRings() {
  return {kLandPoints, kLandLines};
}

NaturalEarthLayer borderLines() {
  return {kBorderPoints, kBorderLines};
}

}  // namespace ocultacoes::mapa
