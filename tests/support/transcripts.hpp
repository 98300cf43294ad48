#pragma once

#include <string>
#include <vector>

namespace ocultacoes::testing {

/// Replaces the free tails of the credit line and of the error line with
/// "*", as the reference transcripts have them.
std::string maskFreeTexts(const std::string& output);

/// Empty when equal; otherwise the first differing line of both.
std::string firstDifference(const std::string& expected, const std::string& actual);

/// The names of the folders directly under `directory` that hold a file
/// named `marker`, sorted.
std::vector<std::string> foldersHolding(const std::string& directory, const std::string& marker);

/// A GTest parameter name for a folder name: every character that is not a
/// letter or digit becomes '_'.
std::string testNameFor(std::string name);

}  // namespace ocultacoes::testing
