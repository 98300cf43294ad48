#pragma once

#include <optional>

#include "limits/path_class.hpp"

namespace ocultacoes {

class Console;

/// What one case computes, as the menu numbers it.
enum class CaseMode : int {
  Contacts = 0,        // observer dialogue and local circumstances
  NorthernLimit = 1,   // table of the northern limit
  SouthernLimit = -1,  // table of the southern limit
};

/// Shows the minimum-distance line and the verdict and, unless the shadow
/// misses the Earth, asks which computation the case runs, until one of the
/// accepted answers is typed. No value for a shadow that misses the Earth.
///
/// Notes:
/// 1. The northern-only menu shows its verdict again before every prompt;
///    the other two show it once.
/// 2. A distance that is not finite has no line: only the verdict is shown.
std::optional<CaseMode> askCaseMode(Console& console, const PathClassification& classification);

}  // namespace ocultacoes
