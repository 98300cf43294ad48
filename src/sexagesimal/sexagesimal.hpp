#pragma once

namespace ocultacoes {

/// A decimal value split into whole units, minutes and seconds.
struct SexagesimalParts {
  double whole;    // floor of the value; negative for a negative value
  double minutes;  // whole number, 0..59
  double seconds;  // 0 up to (not including) 60, not rounded
};

/// The signed decimal value of a typed triple (degrees or hours, minutes,
/// seconds). A minus sign on any part makes the whole value negative, and
/// the magnitudes of the parts always add; a -0 carries no sign.
double dmsToDegrees(double whole, double minutes, double seconds);

/// Splits x into floor(x), whole minutes and seconds. Nothing is rounded or
/// carried: a value just below a whole minute keeps seconds just below 60.
SexagesimalParts splitSexagesimal(double x);

}  // namespace ocultacoes
