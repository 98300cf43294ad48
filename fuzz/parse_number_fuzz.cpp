// parseNumber on arbitrary text: it must never crash, never use more text
// than it was given, never give a value that is not finite, and every value
// it does give must be the correctly rounded double of the text it used.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "elements/parse_number.hpp"

namespace {

void finding(const char* what, std::string_view text) {
  std::fprintf(stderr, "parse_number: %s: [%.*s]\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ocultacoes::ParsedNumber number = ocultacoes::parseNumber(text);
  if (number.used > text.size()) {
    finding("used more characters than given", text);
  }
  if (!std::isfinite(number.value)) {
    finding("a value that is not finite", text);
  }
  if (number.value != 0) {
    // The used text is a plain decimal form; with the exponent letter D
    // written as E the C library reads the same number, correctly rounded.
    std::string used(text.substr(0, number.used));
    for (char& c : used) {
      if (c == 'D' || c == 'd') {
        c = 'E';
      }
    }
    char* end = nullptr;
    double expected = std::strtod(used.c_str(), &end);
    if (end != used.c_str() + used.size()) {
      finding("a value from text that is not a whole number form", text);
    }
    if (expected != number.value) {
      finding("a value that differs from the correctly rounded one", text);
    }
  }
  return 0;
}
