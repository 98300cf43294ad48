#pragma once

#include <string>
#include <variant>
#include <vector>

namespace ocultacoes::testing {

/// A command's readOptions on `arguments`, as main hands it argc and argv
/// (the program's name first).
template <typename Options>
std::variant<Options, int> readCommandLine(
    std::variant<Options, int> (*readOptions)(int, const char* const*), const char* program,
    std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program);
  std::vector<const char*> argv;
  for (const std::string& a : arguments) {
    argv.push_back(a.c_str());
  }
  return readOptions(static_cast<int>(argv.size()), argv.data());
}

}  // namespace ocultacoes::testing
