// The --ra parser on arbitrary text: a value is finite and in 0..24 h, and
// no value comes with a reason.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "elementos/elementos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  std::optional<double> hours = ocultacoes::elementos::parseRightAscensionHours(text, &why);
  if (hours && !(std::isfinite(*hours) && *hours >= 0 && *hours < 24)) std::abort();
  if (!hours && why.empty()) std::abort();
  return 0;
}
