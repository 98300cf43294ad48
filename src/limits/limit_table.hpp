#pragma once

#include "elements/element_set.hpp"

namespace ocultacoes {

class Console;

/// The limit table: asks for the starting longitude, the number of points N
/// and the longitude step (triples in degrees, minutes, seconds, longitudes
/// positive west), then fills one screen with floor(N) rows (none for N < 1)
/// of longitude, UT, latitude, AP, AV and apparent altitude along the limit
/// of `selector` (+1 northern, -1 southern).
///
/// Notes:
/// 1. The k-th longitude is step (k - 1) + start, formed afresh each row;
///    each row's solution starts the next one's iteration (from t = 0,
///    latitude 0 for the first).
/// 2. The UT of a row is (t - deltaT/3600) + T0 hours, never reduced to 0..24.
/// 3. A longitude where the solver finds no point shows the longitude and a
///    mark; the next row starts from the last point found.
void runLimitTable(Console& console, const ElementSet& elements, int selector);

}  // namespace ocultacoes
