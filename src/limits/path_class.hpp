#pragma once

#include "elements/element_set.hpp"

namespace ocultacoes {

/// Which limits of the path lie on the Earth.
enum class PathClass {
  NoOccultation,  // |D| > 1.27: the shadow misses the Earth
  NorthernOnly,   // 0.725 <= |D| <= 1.27, D < 0
  SouthernOnly,   // 0.725 <= |D| <= 1.27, D > 0
  BothLimits,     // |D| < 0.725
};

/// The minimum distance of the shadow axis from the Earth's centre and the
/// class of the path it gives.
struct PathClassification {
  double D;        // Earth equatorial radii, > 0 when the axis passes north
  PathClass path;  //
};

/// The distance D of the Earth's centre from the straight line
/// (x0 + x1 t, y0 + y1 t), D = (x1 y0 - y1 x0)/sqrt(x1^2 + y1^2), and its
/// class. The quadratic terms do not enter.
///
/// Notes:
/// 1. A shadow axis that does not move (x1 = y1 = 0) has no line: D is then
///    the distance of the axis point (x0, y0) from the centre, taken as
///    positive, and the class follows from it as usual.
/// 2. A distance that is not finite (elements beyond any real event) is
///    classed NoOccultation.
PathClassification classifyPath(const ElementSet& elements);

}  // namespace ocultacoes
