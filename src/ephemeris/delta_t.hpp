#pragma once

// The default TT - UT of the companion commands: observed values, then held.
//
//   defaultDeltaTSeconds(jdUt)   seconds; the one default every command uses
//   kDeltaTLastObservedJdUt      the last observed instant of the table
//   kDeltaTSource                the table's provenance, in Portuguese, for outputs
//   heldDeltaTText()             the value held after the table, as the helps give it

#include <string>

namespace ocultacoes::ephemeris {

/// TT - UT1 at that UT, seconds: from 1972 on, linear between the yearly
/// values observed by the IERS (EOP 14 C04 with the leap seconds), and after
/// the last observed day (2022-11-29, 69.20 s) held at that value, since
/// TT - UT has been nearly flat since 2020 and an extrapolation would guess.
/// Before 1972 (no whole leap seconds) the ephemeris library's model.
double defaultDeltaTSeconds(double jdUt);

inline constexpr double kDeltaTLastObservedJdUt = 2459912.5;  // 2022-11-29 0h UTC
inline constexpr const char* kDeltaTSource =
    "padrão: IERS EOP C04 observado até 2022-11-29, mantido depois";

/// The value defaultDeltaTSeconds holds after kDeltaTLastObservedJdUt, to
/// 0.01 s, as every command's help gives it: "69.20".
std::string heldDeltaTText();

}  // namespace ocultacoes::ephemeris
