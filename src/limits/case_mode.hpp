#pragma once

namespace ocultacoes {

/// What one case computes. The values are used as numbers: the limit ones
/// are the side (m = +1 or -1) the limit solver drives to.
enum class CaseMode : int {
  Contacts = 0,        // observer dialogue and local circumstances
  NorthernLimit = 1,   // table of the northern limit
  SouthernLimit = -1,  // table of the southern limit
};

/// The number of a mode: 0, +1 or -1.
inline double caseModeValue(CaseMode mode) {
  return static_cast<int>(mode);
}

}  // namespace ocultacoes
