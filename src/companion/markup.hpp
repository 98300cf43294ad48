#pragma once

#include <string>
#include <string_view>

namespace ocultacoes::companion {

/// The text of XML or HTML character data or attribute values with &, <, >,
/// " and ' escaped, and control characters other than tab and line ends
/// dropped.
std::string xmlEscape(std::string_view text);

}  // namespace ocultacoes::companion
