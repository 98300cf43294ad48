// The reader of the built-in catalogue's binary form on arbitrary bytes: it
// refuses them with EphemerisError or gives stars in range, each named, that
// the name lookup finds again. The header's checksum is made to match the
// bytes, so that the reader's other checks are reached; a byte of the input
// chooses to leave it as it comes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ephemeris/ephemeris_error.hpp"
#include "ephemeris/star_catalogue.hpp"

using namespace ocultacoes::ephemeris;

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string copy(reinterpret_cast<const char*>(data), size);
  if (size > kCatalogueHeaderBytes && data[size - 1] != 0xFF) {
    std::uint32_t crc = catalogueChecksum(std::string_view(copy).substr(kCatalogueHeaderBytes));
    for (std::size_t i = 0; i < 4; ++i) {
      copy[kCatalogueHeaderBytes - 4 + i] = static_cast<char>(crc >> (8 * i));
    }
  }
  std::string_view bytes(copy);
  try {
    StarCatalogue catalogue = StarCatalogue::decode(bytes);
    for (const StarRecord& s : catalogue.stars()) {
      check(s.raDeg >= 0 && s.raDeg < 360);
      check(std::fabs(s.decDeg) <= 90);
      check(s.magnitude >= -1.5 && s.magnitude <= 10.5);
      check(s.parallaxMas >= 0 && s.parallaxMas < 1000);
      check(!s.bMinusV || std::isfinite(*s.bMinusV));
      (void)bayerText(s.designation);
      (void)greekText(s.designation);
      check(!s.name.empty() || !s.designation.empty());
      check(j2000Name(s).size() == 19);
      (void)identifiersText(s);
      (void)displayName(s);
    }
    if (catalogue.stars().size() < 50) {
      for (const StarRecord& s : catalogue.stars()) {
        check(catalogue.find(s.name.empty() ? s.designation : s.name) != nullptr);
      }
      (void)catalogue.closestNames("Regulsu", 3);
    }
  } catch (const EphemerisError&) {
  }
  return 0;
}
