#pragma once

namespace ocultacoes {

/// Passes allowed to one iteration of any solver. A real event needs a
/// handful; an iteration still running after this many has no solution.
inline constexpr int kMaxSolverPasses = 500;

/// How an iteration ended.
enum class SolveStatus {
  Solved,             // met its tolerance
  NoSolution,         // did not converge, or met a step that is not finite
  AltitudeUndefined,  // met an instant where the altitude has no value
};

}  // namespace ocultacoes
