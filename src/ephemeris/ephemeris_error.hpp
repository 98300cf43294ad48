#pragma once

#include <stdexcept>
#include <string>

namespace ocultacoes::ephemeris {

/// A failure of the ephemeris layer, with a Portuguese message for the user:
/// files missing, a date outside their range, a catalogue that cannot be read,
/// a star the Moon never reaches.
struct EphemerisError : std::runtime_error {
  explicit EphemerisError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ocultacoes::ephemeris
