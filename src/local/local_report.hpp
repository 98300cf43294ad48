#pragma once

#include "elements/element_set.hpp"
#include "geometry/observer_site.hpp"

namespace ocultacoes {

class Console;

/// The local circumstances of one observer: a cleared screen with the
/// heading and the site, then either the occultation report (minimum
/// distance, deltaT, the contact table and the duration) or the
/// non-occultation report (minimum distance, conjunction UT, altitude and,
/// above 5 degrees of apparent altitude, the angles at conjunction).
///
/// Notes:
/// 1. The UT of an instant t is (T0 + t) - deltaT/3600 hours, never reduced
///    to 0..24.
/// 2. When a solve has no solution, or the distance at the maximum is not
///    finite (a zero shadow radius or no relative motion), one line says so
///    in place of numbers.
/// 3. Numbers beyond the range of a double get the same treatment: a typed
///    latitude or longitude whose degrees, minutes and seconds add up beyond
///    it replaces the site line and the report; a UT (or duration) that is
///    not finite, from elements such as T0 near 1e308, replaces the contact
///    table, or the conjunction line, by a line that says the UT is not a
///    finite number. Nothing not finite reaches the formatter.
void runLocalCircumstances(Console& console, const ElementSet& elements, const ObserverSite& site);

/// One line of the contact table: the contact name of index 1..3, the UT of
/// t split into h, m, s, and AP, AV and the apparent altitude at t.
void printContactLine(Console& console, int index, double t, double T0, double deltaT,
                      double positionAngle, double vertexAngle, double apparentAlt);

}  // namespace ocultacoes
