#pragma once

// What a companion fuzz target does when an invariant fails: say which, with
// the input, and abort so that libFuzzer keeps the input as a finding.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ocultacoes::companion::fuzzing {

[[noreturn]] inline void finding(const char* target, const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: %s: [%.*s]\n", target, what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

}  // namespace ocultacoes::companion::fuzzing
