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
/// 4. Numbers beyond the range of a double: a row whose UT is not finite
///    (elements such as T0 near 1e308) shows the longitude and a mark, like
///    a longitude with no point; the first longitude that is not finite
///    (typed triples or steps that add up beyond the range) ends the table
///    with one line, since every later one is not finite either.
/// 5. A count of rows beyond 2^53 stops at row 2^53, where k + 1 == k: the
///    rows up to it are what was asked for, and no row is written twice.
void runLimitTable(Console& console, const ElementSet& elements, int selector);

}  // namespace ocultacoes
