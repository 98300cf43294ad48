#pragma once

// A field of text as the companion commands' tables and options give it:
// the blanks around it, and a number written in it whole. The interactive
// program reads its numbers by its own rule (parseNumber in
// parse_number.hpp: D exponents, at most 18 digits), which these do not
// change.

#include <charconv>
#include <optional>
#include <string_view>

namespace ocultacoes {

/// `text` without the ASCII white space (space, tab, CR, LF, VT, FF) at
/// either end; a view into `text`.
std::string_view trimBlanks(std::string_view text);

/// The number the whole of `text` writes, as std::from_chars reads it in
/// `form` (so "1e3" only in the general form), after an optional sign; "nan"
/// and "inf" give their values. No value for an empty text, text that is no
/// number, or anything left over (blanks too: trim first).
///
/// Notes:
/// 1. A number beyond the range of a double ("1e400") is no value.
std::optional<double> parseNumberText(std::string_view text,
                                      std::chars_format form = std::chars_format::general);

/// parseNumberText, finite only: no value for "nan", "inf" and their signed
/// forms. The one rule of a number typed in a companion command's option or
/// table.
std::optional<double> parseFiniteNumber(std::string_view text,
                                        std::chars_format form = std::chars_format::general);

}  // namespace ocultacoes
