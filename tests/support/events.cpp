#include "support/events.hpp"

#include "elements/element_file.hpp"

namespace ocultacoes::testing {

ElementSet bundledEvent(const std::string& name) {
  return readElementFile(std::string(OCULTACOES_SOURCE_DIR) + "/examples/" + name);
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
