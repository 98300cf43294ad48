// The right ascension reader on arbitrary text: a value is finite and in
// 0..360 degrees, and no value comes with a reason.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "companion/coordinates.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ocultacoes::companion::AngleParse ra = ocultacoes::companion::parseRightAscension(text);
  if (ra.degrees && !(std::isfinite(*ra.degrees) && *ra.degrees >= 0 && *ra.degrees < 360))
    std::abort();
  if (!ra.degrees && ra.error.empty()) std::abort();
  return 0;
}
