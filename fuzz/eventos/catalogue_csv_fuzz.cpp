// The user catalogue reader on arbitrary bytes: it either gives stars with
// finite values in range, each with its line, or fails with a message that
// names the file and, past the header, the line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "companion/cli.hpp"
#include "eventos/catalogue_csv.hpp"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  try {
    for (const auto& s : ocultacoes::eventos::readCatalogueCsv(in, "f.csv")) {
      check(s.raDeg >= 0 && s.raDeg < 360);
      check(std::fabs(s.decDeg) <= 90);
      check(std::isfinite(s.pmRaMasPerYear) && std::isfinite(s.pmDecMasPerYear));
      check(std::isfinite(s.radialVelocityKmS) && s.parallaxMas >= 0 && std::isfinite(s.parallaxMas));
      check(std::isfinite(s.magnitude) && !s.name.empty() && s.line > 0);
    }
  } catch (const ocultacoes::companion::Failure& f) {
    check(std::string(f.what()).rfind("f.csv", 0) == 0);
  }
  return 0;
}
