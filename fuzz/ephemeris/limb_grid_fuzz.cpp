// The reader of the lunar limb heights on arbitrary bytes: it refuses them
// with std::runtime_error or gives a grid whose every lookup and profile
// stays inside it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sky/limb_profile.hpp"

using namespace ocultacoes::sky;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    LimbGrid grid = LimbGrid::decode(std::string(bytes));
    double h = 0;
    for (double lat : {-90.0, -45.5, 0.0, 89.99, 90.0}) {
      for (double lon : {-720.0, 0.0, 90.0, 359.999}) grid.heightAt(lat, lon, h);
    }
    for (const LimbHeight& p : limbProfile(grid, {3, -4, 380000}, 0, 45, 8, 1738.09)) {
      if (!std::isfinite(p.heightKm)) std::abort();
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
