/*
 * Checks a star's parallax, proper motion and radial velocity against physical limits and words
 * the first one broken as a Portuguese reason, or returns empty text when all pass.
 */
#include "companion/star_motion.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ocultacoes::companion {

std::string impossibleStarMotion(double parallaxMas, double pmRaMasPerYear, double pmDecMasPerYear,
                                 double radialVelocityKmS) {
  if (parallaxMas < 0) return fmt::format("paralaxe negativa ({:g} mas)", parallaxMas);
  if (parallaxMas > kMaxParallaxMas)
    return fmt::format(
        "paralaxe de {:g} mas: nenhuma estrela passa de {:g} mas (a mais próxima tem 768)",
        parallaxMas, kMaxParallaxMas);
  // The limit is on the total motion: components of 3000 and 4000 mas/year count as 5000.
  const double motion = std::hypot(pmRaMasPerYear, pmDecMasPerYear);
  // Negated so that a NaN, which fails every comparison, is refused too; the limit itself passes.
  if (!(motion <= kMaxProperMotionMasPerYear))
    return fmt::format("movimento próprio de {:g} mas/ano: nenhuma estrela passa de {:g}", motion,
                       kMaxProperMotionMasPerYear);
  // The sign only tells approach from recession, so the size alone is limited.
  if (!(std::fabs(radialVelocityKmS) <= kMaxRadialVelocityKmS))
    return fmt::format("velocidade radial de {:g} km/s: nenhuma estrela passa de {:g} km/s",
                       radialVelocityKmS, kMaxRadialVelocityKmS);
  return {};
}

}  // namespace ocultacoes::companion
