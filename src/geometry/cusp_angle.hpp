#pragma once

namespace ocultacoes {

/// Where on the Moon's limb a contact lies with respect to the cusps.
struct CuspAngle {
  double angle;  // degrees, -90..90: from the nearer cusp, positive on the dark half
  char cusp;     // 'N' or 'S': that cusp is the one nearer celestial north or south
};

/// The cusp angle of a contact at position angle `positionAngleDeg` on a
/// Moon whose bright limb has its midpoint at position angle `chiDeg`
/// (both degrees from north through east).
///
/// The cusps lie at chi +- 90. With d = PA - chi reduced to -180..180, the
/// contact is |d| - 90 from the nearer cusp: negative on the bright half
/// (|d| < 90), positive on the dark half; the nearer cusp is the one at
/// chi + 90 for d >= 0, chi - 90 otherwise, and it is the northern cusp when
/// it lies within 90 degrees of north (inclusive).
///
/// Notes:
/// 1. A contact exactly at the bright limb's midpoint (d = 0) is counted
///    from the cusp at chi + 90; exactly opposite it (d = 180), from the
///    cusp at chi - 90 (d is taken as -180).
///
/// Reference: the bright limb angle chi of J. Meeus, Astronomical
/// Algorithms, 2nd ed. (1998), ch. 48; cusp angles as the standard lunar
/// occultation predictions give them.
CuspAngle cuspAngle(double positionAngleDeg, double chiDeg);

}  // namespace ocultacoes
