// The elements-file reader on arbitrary bytes: it must never crash, and what
// it reads must keep the shape the rest of the program relies on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "dialogue/texts.hpp"
#include "elements/element_file.hpp"

namespace {

void finding(const char* what) {
  std::fprintf(stderr, "element_file: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<ocultacoes::ElementSet> elements = ocultacoes::parseElements(bytes);
  if (!elements) {
    return 0;
  }
  const std::string& title = elements->title;
  const std::string_view prefix = ocultacoes::texts::kTitlePrefix;
  if (title.compare(0, prefix.size(), prefix) != 0) {
    finding("title without its five leading blanks");
  }
  if (title.size() > prefix.size() + 255) {
    finding("title longer than 255 characters");
  }
  const double fields[] = {elements->T0,  elements->deltaT, elements->L0, elements->cone,
                           elements->x0,  elements->x1,     elements->x2, elements->y0,
                           elements->y1,  elements->y2,     elements->d0, elements->d1,
                           elements->mu0, elements->mu1};
  for (double field : fields) {
    if (!std::isfinite(field)) {
      finding("an element that is not finite");
    }
  }
  return 0;
}
