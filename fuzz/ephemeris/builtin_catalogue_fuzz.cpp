// The reader of the built-in catalogue's binary form on arbitrary bytes: it
// refuses them with EphemerisError or gives stars in range, each named, that
// the name lookup finds again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    StarCatalogue catalogue = StarCatalogue::decode(bytes);
    for (const StarRecord& s : catalogue.stars()) {
      check(s.raDeg >= 0 && s.raDeg < 360);
      check(std::fabs(s.decDeg) <= 90);
      check(std::isfinite(s.magnitude));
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
