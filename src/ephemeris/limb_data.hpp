#pragma once

#include <string>

#include "sky/limb_grid.hpp"

namespace ocultacoes::ephemeris {

/// The heights of the lunar limb zone the commands correct contacts with
/// (limbo_lunar.bin, from data/limb), read once per process from
/// share/ocultacoes as dataFilePath finds it; throws EphemerisError when it
/// is missing or damaged.
const sky::LimbGrid& builtInLimbGrid();

/// Where builtInLimbGrid reads from; empty when no place holds the file.
std::string builtInLimbPath();

}  // namespace ocultacoes::ephemeris
