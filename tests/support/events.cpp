/*
 * Reads element files from the examples folder of the source tree, throwing when one gives no
 * elements, and makes a test variant by overwriting fields of a copy.
 */
#include "support/events.hpp"

#include <stdexcept>

#include "elements/element_file.hpp"

namespace ocultacoes::testing {

ElementSet bundledEvent(const std::string& name) {
  ElementFileResult read =
      readElementFile(std::string(OCULTACOES_SOURCE_DIR) + "/examples/" + name);
  if (!read.elements) {
    throw std::runtime_error("cannot read the bundled event " + read.fileName);
  }
  return *read.elements;
}

ElementSet wideShadowEvent() {
  ElementSet e = bundledEvent("ELN26JAN");
  e.L0 = 0.9;
  e.x0 = 0;
  e.y0 = 0.5;
  e.y1 = 0;
  return e;
}

}  // namespace ocultacoes::testing
