#include "limits/path_class.hpp"

#include <cmath>

namespace ocultacoes {
namespace {

constexpr double kMissLimit = 1.27;
constexpr double kBothLimitsBound = 0.725;

}  // namespace

PathClassification classifyPath(const ElementSet& e) {
  double s = std::sqrt(e.x1 * e.x1 + e.y1 * e.y1);
  double D = 0;
  if (e.x1 == 0 && e.y1 == 0) {
    D = std::hypot(e.x0, e.y0);
  } else {
    double c = e.x1 * e.y0 - e.y1 * e.x0;
    D = c / s;
    if (!std::isfinite(D)) {
      // Rates so large that their squares overflow: the same distance from
      // the direction of motion scaled to unit size.
      double scale = std::fmax(std::fabs(e.x1), std::fabs(e.y1));
      double ux = e.x1 / scale;
      double uy = e.y1 / scale;
      D = (ux * e.y0 - uy * e.x0) / std::sqrt(ux * ux + uy * uy);
    }
  }
  PathClass path = PathClass::BothLimits;
  if (!(std::fabs(D) <= kMissLimit)) {
    // Also a distance that is not finite: such a shadow reaches nowhere.
    path = PathClass::NoOccultation;
  } else if (std::fabs(D) >= kBothLimitsBound) {
    path = D < 0 ? PathClass::NorthernOnly : PathClass::SouthernOnly;
  }
  return {D, path};
}

}  // namespace ocultacoes
