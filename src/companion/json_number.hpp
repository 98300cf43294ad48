#pragma once

namespace ocultacoes::companion {

/// The double nearest to `value` rounded to `decimals` (0..15) decimal
/// places, so that JSON writers, which print the shortest text that reads
/// back the same double, print at most those decimals. Values that are not
/// finite, or too large to have such decimals, are returned unchanged.
double roundTo(double value, int decimals);

}  // namespace ocultacoes::companion
