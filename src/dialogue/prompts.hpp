#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes {

class Console;

/// The prompting reads of the dialogue. Each shows the prompt, reads one
/// answer and applies the console's field rules; when the input has ended
/// the program ends there, normally and quietly (`ProgramStop`, status 0).

/// The text field of the answer (`takeTextField`).
std::string askText(Console& console, std::string_view prompt);

/// The first number of the answer; a missing or non-numeric field reads as 0.
double askNumber(Console& console, std::string_view prompt);

/// `count` numbers typed on one line, separated by blanks or commas; missing
/// ones read as 0.
std::vector<double> askNumbers(Console& console, std::string_view prompt, int count);

}  // namespace ocultacoes
