// The map's region readers on arbitrary text: "--regiao S,O,N,L" gives a
// box of finite edges with south below north, or a reason; "--centro" with
// any radius gives a box within the globe; and the scale chosen for either
// is one of the three the map has.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "companion/coordinates.hpp"
#include "mapa/map_area.hpp"

namespace {

void checkBox(const ocultacoes::mapa::GeoBox& box) {
  for (double edge : {box.west, box.east, box.south, box.north}) {
    if (!std::isfinite(edge)) std::abort();
  }
  if (!(box.south < box.north) || box.south < -90 || box.north > 90) std::abort();
  (void)ocultacoes::mapa::detailFor(box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<ocultacoes::mapa::GeoBox> box = ocultacoes::mapa::parseRegionText(text, error);
  if (box) {
    checkBox(*box);
  } else if (error.empty()) {
    std::abort();
  }
  // The same text as "--centro", with a radius from its first bytes.
  ocultacoes::companion::SiteParse centre = ocultacoes::companion::parseSiteText(text);
  if (centre.site) {
    std::uint16_t raw = 0;
    std::memcpy(&raw, data, std::min<std::size_t>(size, sizeof raw));
    double radiusKm = 1 + raw % 20000;
    checkBox(ocultacoes::mapa::regionAround(centre.site->latitude, centre.site->longitudeEast,
                                            radiusKm));
  }
  return 0;
}
