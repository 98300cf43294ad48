#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ocultacoes {

/// One value for a template field: a number for a numeric field, a text for
/// a string field.
using FormatItem = std::variant<double, std::string_view>;

/// Renders one report line from a template and its items.
///
/// A template holds numeric fields (a run of '#' and '.' that begins with
/// '#'), string fields (a backslash, any number of blanks, a backslash) and
/// literal text, in which an underscore makes the next character literal.
/// Each item fills the next field; the line ends with the literal text after
/// the field of the last item.
///
/// Numbers are written from their 16-significant-digit decimal form, rounded
/// half up on those digits to the field's decimals, right-aligned without
/// zero filling. A number whose digits or sign do not fit before the point
/// is written as "%", its plain form and a blank, whatever the field's width.
/// Texts are cut or padded with blanks to the field's width.
///
/// Notes:
/// 1. A negative number keeps its minus sign when all shown digits are 0;
///    only a magnitude below 1e-36 is an unsigned zero.
/// 2. An item of the wrong kind for its field (never passed by the program)
///    fills the field with blanks. Items beyond the last field are ignored.
std::string formatTemplate(std::string_view templateText, std::span<const FormatItem> items);

/// The same for a braced list of items, as the reports write them.
inline std::string formatTemplate(std::string_view templateText,
                                  std::initializer_list<FormatItem> items) {
  return formatTemplate(templateText, std::span<const FormatItem>(items.begin(), items.size()));
}

/// The plain form of a number used by the overflow form: its 16 significant
/// digits without trailing zeros, in ordinary notation from 0.1 up to 1e16
/// (no "0" before the point), otherwise as d.dddE+xxx.
std::string plainNumber(double value);

}  // namespace ocultacoes
