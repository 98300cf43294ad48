#pragma once

/// Program-wide numerical constants. They are the values the computations
/// were designed with, not the most precise ones: results depend on them to
/// the last printed digit.
namespace ocultacoes {

/// Deliberately this value, not the full-precision pi.
inline constexpr double kPi = 3.14159265359;
/// Degrees to radians: pi divided by the whole number 180.
inline constexpr double DR = kPi / 180;
/// Radians to degrees.
inline constexpr double RD = 1 / DR;
/// Degrees to radians for the rates d1 and mu1; differs from DR from the
/// eighth significant digit on, on purpose.
inline constexpr double kRateFactor = 0.01745329;
/// Polar over equatorial radius of the Earth.
inline constexpr double kAxisRatio = 0.99664719;
/// Equatorial radius of the Earth, metres.
inline constexpr double kEquatorialRadiusMetres = 6378140;

}  // namespace ocultacoes
