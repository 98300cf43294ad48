#pragma once

#include <optional>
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

/// What a refused command line threw: its message and status.
struct Refusal {
  std::string message;
  int status;
};

/// readCommandLine on a line that readOptions must refuse by throwing
/// `Failure` (a value refused after the parse); none when it did not.
template <typename Failure, typename Options>
std::optional<Refusal> refusalOf(std::variant<Options, int> (*readOptions)(int, const char* const*),
                                 const char* program, std::vector<std::string> arguments) {
  try {
    readCommandLine(readOptions, program, std::move(arguments));
  } catch (const Failure& e) {
    return Refusal{e.what(), e.status};
  }
  return std::nullopt;
}

}  // namespace ocultacoes::testing
