/*
 * Tests a star's motions one after another and returns the reason for the first bound broken, or
 * an empty string when no test fails.
 */
#include "ephemeris/star_motion.hpp"

#include <cmath>
#include <cstdio>

namespace ocultacoes::ephemeris {
namespace {

// A number as %g writes it.
std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string impossibleStarMotion(double parallaxMas, double pmRaMasPerYear, double pmDecMasPerYear,
                                 double radialVelocityKmS) {
  if (parallaxMas < 0) return "paralaxe negativa (" + shortNumber(parallaxMas) + " mas)";
  if (parallaxMas > kMaxParallaxMas)
    return "paralaxe de " + shortNumber(parallaxMas) + " mas: nenhuma estrela passa de " +
           shortNumber(kMaxParallaxMas) + " mas (a mais próxima tem 768)";
  // The bound is on the total motion: 15000 in each direction gives about 21213 and is refused,
  // though neither part passes 20000.
  const double motion = std::hypot(pmRaMasPerYear, pmDecMasPerYear);
  // The comparison is negated so that a NaN is refused too, here and for the radial velocity.
  if (!(motion <= kMaxProperMotionMasPerYear))
    return "movimento próprio de " + shortNumber(motion) + " mas/ano: nenhuma estrela passa de " +
           shortNumber(kMaxProperMotionMasPerYear);
  if (!(std::fabs(radialVelocityKmS) <= kMaxRadialVelocityKmS))
    return "velocidade radial de " + shortNumber(radialVelocityKmS) +
           " km/s: nenhuma estrela passa de " + shortNumber(kMaxRadialVelocityKmS) + " km/s";
  return {};
}

}  // namespace ocultacoes::ephemeris
