#pragma once

#include "elements/element_set.hpp"

namespace ocultacoes {

/// The UT of an instant t (hours from T0, TT): (T0 + t) - deltaT/3600 hours
/// from 0 h UT of the day of T0, never reduced to 0..24. The local
/// circumstances group the sum this way.
inline double universalTime(const ElementSet& e, double t) {
  return (e.T0 + t) - e.deltaT / 3600;
}

/// The same UT grouped as the limit table forms it, (t - deltaT/3600) + T0:
/// in floating point the two groupings can differ in the last place.
inline double limitUniversalTime(const ElementSet& e, double t) {
  return (t - e.deltaT / 3600) + e.T0;
}

}  // namespace ocultacoes
