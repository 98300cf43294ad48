// The user catalogue reader on arbitrary bytes: it either gives stars with
// finite values in range, each with its line, or fails with a message that
// names the file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "../companion/finding.hpp"
#include "companion/cli.hpp"
#include "eventos/catalogue_csv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ocultacoes::companion::fuzzing::finding;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  try {
    for (const auto& s : ocultacoes::eventos::readCatalogueCsv(in, "f.csv")) {
      if (!(s.raDeg >= 0 && s.raDeg < 360) || !(std::fabs(s.decDeg) <= 90)) {
        finding("catalogue_csv", "place out of range", text);
      }
      if (!std::isfinite(s.pmRaMasPerYear) || !std::isfinite(s.pmDecMasPerYear) ||
          !std::isfinite(s.radialVelocityKmS) || !(s.parallaxMas >= 0) ||
          !std::isfinite(s.parallaxMas) || !std::isfinite(s.magnitude)) {
        finding("catalogue_csv", "motion or magnitude not a finite number", text);
      }
      if (s.name.empty() || s.line == 0) {
        finding("catalogue_csv", "star without name or line", text);
      }
    }
  } catch (const ocultacoes::companion::Failure& f) {
    if (std::string(f.what()).rfind("f.csv", 0) != 0) {
      finding("catalogue_csv", "message without the file", text);
    }
  }
  return 0;
}
