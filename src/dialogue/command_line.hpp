#pragma once

namespace ocultacoes {

/// The interactive program as run from a shell: with `--help`/`-h` or
/// `--version`/`-V` alone it writes that text and returns 0 (1 when it cannot
/// be written); with any other argument it names it on standard error and
/// returns 2; with none it runs the dialogue at the terminal and returns its
/// status: 0 for a normal end, the error number of an elements-file error,
/// 141 when the output can no longer be written (a full disk also said on
/// standard error).
int runInteractiveCommand(int argc, char** argv);

}  // namespace ocultacoes
