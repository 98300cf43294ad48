#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ocultacoes::companion {

/// The text of XML or HTML character data or attribute values with &, <, >,
/// " and ' escaped, and control characters other than tab and line ends
/// dropped.
std::string xmlEscape(std::string_view text);

/// The characters a UTF-8 text takes on a line: its bytes less the
/// continuation bytes.
std::size_t utf8Width(std::string_view text);

/// The UTF-8 text cut to at most `most` characters (at least 1), the last
/// one "…" when it is cut; whole characters only.
std::string utf8Shortened(std::string_view text, std::size_t most);

}  // namespace ocultacoes::companion
