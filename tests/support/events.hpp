#pragma once

#include <string>

#include "elements/element_set.hpp"

namespace ocultacoes::testing {

/// The elements of a bundled event in examples/, by file name without
/// ".DAT" (for instance "ELN26JAN").
ElementSet bundledEvent(const std::string& name);

/// ELN26JAN with a wide shadow (L0 = 0.9) whose centre line runs 0.5 radii
/// north of the Earth's centre, parallel to x: the northern limit would lie
/// 1.4 radii north of it, so no latitude gives m = +1.
ElementSet wideShadowEvent();

}  // namespace ocultacoes::testing
