#pragma once

#include <string>

#include "local/local_circumstances.hpp"

namespace ocultacoes {

class Console;

/// The local circumstances screen of one observer: a cleared screen with
/// the heading and the site, then either the occultation report (minimum
/// distance, deltaT, the contact table and the duration) or the
/// non-occultation report (minimum distance, conjunction UT, altitude and,
/// above 5 degrees of apparent altitude, the angles at conjunction).
///
/// Notes:
/// 1. When a solve has no solution, or the distance at the maximum is not
///    finite, one line says so in place of numbers; a site whose latitude or
///    longitude is not finite has that line in place of the site line.
/// 2. A UT (or duration) that is not finite replaces the contact table, or
///    the conjunction line, by a line that says so: nothing not finite
///    reaches the formatter.
/// 3. Where the computation met an instant with no altitude, the screen
///    shows what it had reached and the program stops there
///    (`stopNoOccultationHere`).
void runLocalCircumstances(Console& console, const ElementSet& elements, const ObserverSite& site);

/// The lines of the screen after its heading, for a computed record: what
/// `runLocalCircumstances` writes after the site line. Stops the program
/// where the record says the altitude had no value.
void writeLocalReport(Console& console, const ElementSet& elements,
                      const LocalCircumstances& circumstances);

/// One line of the contact table: the name of the contact, the UT split
/// into h, m, s, and AP, AV and the apparent altitude.
std::string contactLine(std::string_view name, const LocalInstant& instant);

}  // namespace ocultacoes
