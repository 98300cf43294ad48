// The elements-file reader on arbitrary bytes: it must never crash, what it
// reads must keep the shape the rest of the program relies on, and the
// writer must give back a file that reads to the same record bit for bit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
  if (title.size() > 255) {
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

  // Written and read again: the same record, bit for bit, wherever the
  // writer can keep it; the title as near as it can be otherwise.
  std::optional<ocultacoes::ElementSet> again =
      ocultacoes::parseElements(ocultacoes::formatElementFile(*elements));
  if (!again) {
    finding("a written file that does not read");
  }
  const double back[] = {again->T0, again->deltaT, again->L0,  again->cone, again->x0,
                         again->x1, again->x2,     again->y0,  again->y1,   again->y2,
                         again->d0, again->d1,     again->mu0, again->mu1};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    bool keeps = ocultacoes::elementValueWritable(fields[i]);
    if (keeps ? std::memcmp(&fields[i], &back[i], sizeof back[i]) != 0 : back[i] != 0) {
      finding("a number that does not read back");
    }
  }
  if (ocultacoes::elementTitleWritable(title) && again->title != title) {
    finding("a title that does not read back");
  }
  return 0;
}
