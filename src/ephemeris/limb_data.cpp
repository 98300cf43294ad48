/*
 * Finds the limb heights file, reads it whole and decodes it on first use, then hands callers the
 * same grid.
 */
#include "ephemeris/limb_data.hpp"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "ephemeris/data_path.hpp"
#include "ephemeris/ephemeris_error.hpp"

namespace ocultacoes::ephemeris {

namespace {
constexpr const char* kLimbFile = "limbo_lunar.bin";
}

std::string builtInLimbPath() {
  return dataFilePath(kLimbFile, OCULTACOES_INSTALLED_DATA_DIR, OCULTACOES_SOURCE_LIMB_DIR);
}

const sky::LimbGrid& builtInLimbGrid() {
  static std::once_flag once;
  static sky::LimbGrid grid;
  // A throw leaves the flag unset, so the next call tries again; after a success the grid is not
  // written again.
  std::call_once(once, [] {
    std::string path = builtInLimbPath();
    if (path.empty()) {
      throw EphemerisError(std::string("perfil do limbo ") + kLimbFile +
                           " não encontrado (share/ocultacoes da instalação)");
    }
    std::string bytes = readDataFile(path, "perfil do limbo");
    try {
      grid = sky::LimbGrid::decode(std::move(bytes));
    } catch (const std::runtime_error& e) {
      // Decoding errors leave with the path in front and as this layer's exception type.
      throw EphemerisError(path + ": " + e.what());
    }
  });
  return grid;
}

}  // namespace ocultacoes::ephemeris
