#pragma once

#include <string>

#include "limits/limit_walk.hpp"

namespace ocultacoes {

class Console;

/// The limit table: asks for the starting longitude, the number of points N
/// and the longitude step (triples in degrees, minutes, seconds, longitudes
/// positive west), then fills one screen with floor(N) rows (none for N < 1)
/// of longitude, UT, latitude, AP, AV and apparent altitude along the limit
/// of `side`, from the rows of a `LimitWalk`.
///
/// Notes:
/// 1. A longitude where the solver finds no point, or whose point has no
///    finite UT, shows the longitude and a mark.
/// 2. The first longitude that is not finite ends the table with one line;
///    an instant with no altitude ends the program there
///    (`stopNoOccultationHere`).
void runLimitTable(Console& console, const ElementSet& elements, LimitSide side);

/// The line of one row of the table. No value for a row that ends the
/// table; the longitude-undefined line is `texts::kLongitudeUndefined`.
std::string limitRowLine(const LimitRow& row);

}  // namespace ocultacoes
