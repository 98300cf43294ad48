#pragma once

#include "elements/element_set.hpp"

namespace ocultacoes::mapa {

/// One point of a line of the path, as the core's limit solver finds it.
struct LinePoint {
  double t;            // instant of closest approach, hours from T0 (TT)
  double ut;           // hours UT from 0 h of the day of T0 (may be < 0 or >= 24)
  double latitude;     // degrees, negative south
  double apparentAlt;  // apparent altitude of the star there, degrees
};

/// The point of the line where m = targetM (+1 northern limit, -1 southern,
/// 0 central line) at a longitude (degrees, positive EAST), for a site at
/// heightMetres, iterating from the in-out t (hours from T0) and latitude
/// (degrees), which hold the solution afterwards.
///
/// Notes:
/// 1. False, and t and latitude unchanged, when the solver finds no point, or
///    when the point it returns is not one of the line: the site at the
///    reported (folded) latitude must give m = targetM within 1e-6 radii at
///    an instant of closest approach (step below 1e-6 h). A solution beyond
///    a pole folds onto a latitude where it is not a point of the line.
bool solveLinePointEast(const ElementSet& elements, double longitudeEastDeg, double targetM,
                        double heightMetres, double& t, double& latitude, LinePoint& point);

}  // namespace ocultacoes::mapa
