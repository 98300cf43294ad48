#pragma once

#include <string_view>

namespace ocultacoes {

class Console;
struct ProgramStop;

/// The whole dialogue: the opening screen, the elements file, then cases
/// until the user declines another; it returns then, and the program ends
/// normally (status 0).
///
/// It does not return when the program stops from inside: the elements-file
/// error, the altitude stop, the end of input and a closed output unwind
/// from wherever they happen as `ProgramStop`, to `main`, which ends the
/// program with `endWithStop`.
void runProgram(Console& console);

/// Ends the program after a stop: writes the lines the stop still has to
/// show and returns its exit status (0 for the altitude stop and the end of
/// input, the error number for an error stop).
int endWithStop(Console& console, const ProgramStop& stop);

/// Ends the program with the line "Error N" followed by `detail`, after
/// ending the current line, and the exit status N. Does not return: it
/// throws `ProgramStop`, which the driver catches.
[[noreturn]] void stopWithError(int errorNumber, std::string_view detail);

}  // namespace ocultacoes
