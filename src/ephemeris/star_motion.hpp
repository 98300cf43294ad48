#pragma once

#include <string>

namespace ocultacoes::ephemeris {

/// Bounds no star's data passes, however given (a catalogue, its columns or
/// options): the nearest star's parallax is 768 mas, the fastest proper
/// motion 10.4″/year, and no star of the Galaxy moves at 5000 km/s.
inline constexpr double kMaxParallaxMas = 1000;
inline constexpr double kMaxProperMotionMasPerYear = 20000;
inline constexpr double kMaxRadialVelocityKmS = 5000;

/// The Portuguese reason why these motions belong to no star, or "" when
/// they may: a negative parallax, or a value past the bounds above.
std::string impossibleStarMotion(double parallaxMas, double pmRaMasPerYear, double pmDecMasPerYear,
                                 double radialVelocityKmS);

}  // namespace ocultacoes::ephemeris
