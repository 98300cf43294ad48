#pragma once

#include <string>
#include <vector>

namespace ocultacoes {

/// The ways the program ends from deep inside the dialogue: the
/// elements-file error, the altitude stop and the end of input. Thrown as an
/// exception so that it unwinds to `main`, which writes `lines` (each one a
/// whole line) and returns `exitCode`; the terminal is restored on the way.
struct ProgramStop {
  int exitCode;                    // exit status of the program
  std::vector<std::string> lines;  // lines still to be written, in order
};

/// The altitude stop: no occultation can be computed from the site. Ends
/// the program, status 0, with the line "Nao ocorre ocultacao desde o local".
[[noreturn]] void stopNoOccultationHere();

}  // namespace ocultacoes
