#pragma once

#include <string_view>

namespace ocultacoes {

class Console;

/// The whole dialogue: the opening screen, the elements file, then cases
/// until the user declines another. Returns the exit status: 0 for the
/// normal end, the altitude stop and the end of input, the error number for
/// an error stop.
int runProgram(Console& console);

/// Ends the program with the line "Error N" followed by `detail`, after
/// ending the current line, and the exit status N. Does not return: it
/// throws `ProgramStop`, which the driver catches.
[[noreturn]] void stopWithError(int errorNumber, std::string_view detail);

}  // namespace ocultacoes
