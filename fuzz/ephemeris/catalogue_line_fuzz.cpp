// The star catalogue reader on arbitrary bytes: every line parser result is
// either a star with finite values in range or a reason, and the whole
// reader, the name lookup and the closest names never fail.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "ephemeris/star_catalogue.hpp"

using namespace ocultacoes::ephemeris;

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  StarCatalogue catalogue = StarCatalogue::read(in);
  for (const StarRecord& s : catalogue.stars()) {
    check(s.raDeg >= 0 && s.raDeg < 360);
    check(std::fabs(s.decDeg) <= 90);
    check(std::isfinite(s.pmRaMasPerYear) && std::isfinite(s.pmDecMasPerYear));
    check(std::isfinite(s.radialVelocityKmS) && std::isfinite(s.parallaxMas));
    check(std::isfinite(s.magnitude));
    check(!s.name.empty() || !s.designation.empty());
    check(catalogue.find(s.name.empty() ? s.designation : s.name) != nullptr);
    (void)displayName(s);
  }
  for (const BadLine& b : catalogue.badLines()) check(!b.error.empty() && b.line > 0);
  // The first line as a typed name.
  std::string_view first(text);
  first = first.substr(0, std::min<std::size_t>(first.find('\n'), 64));
  (void)catalogue.find(first);
  if (catalogue.stars().size() < 50) (void)catalogue.closestNames(first, 3);
  (void)bayerText(first);
  return 0;
}
