/*
 * Prepares program output for comparison with stored transcripts and finds the folders and test
 * names for them. Masking comes before comparing, so that free texts do not count as differences.
 * run_program.cpp defines the same four functions with the same bodies, so a change in one place
 * has to be repeated in the other.
 */
#include "support/transcripts.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <vector>

namespace ocultacoes::testing {

std::vector<std::string> foldersHolding(const std::string& directory, const std::string& marker) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_directory() && std::filesystem::exists(entry.path() / marker)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string testNameFor(std::string name) {
  for (char& c : name) {
    // The cast matters for bytes above 0x7F: a negative char is outside the range isalnum accepts.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

std::string maskFreeTexts(const std::string& output) {
  std::istringstream lines(output);
  std::string masked;
  std::string line;
  const std::string credit = "     Autor: ";
  while (std::getline(lines, line)) {
    // The credit line may follow a form feed.
    std::size_t at = line.find(credit);
    // The match must start at the first character that is not a form feed, so the credit text
    // further along a line is left alone.
    if (at != std::string::npos && line.find_first_not_of('\f') == at) {
      line = line.substr(0, at + credit.size()) + "*";
    } else if (line.rfind("Error ", 0) == 0) {
      std::size_t end = 6;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
        ++end;
      }
      // At least one digit is required: "Error 7" and "Error 7 in x" both become "Error 7 *".
      if (end > 6) {
        line = line.substr(0, end) + " *";
      }
    }
    masked += line;
    if (!lines.eof()) {
      masked += '\n';
    }
  }
  return masked;
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) {
    return {};
  }
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string le;
  std::string la;
  for (int number = 1;; ++number) {
    bool moreE = static_cast<bool>(std::getline(e, le));
    bool moreA = static_cast<bool>(std::getline(a, la));
    if (!moreE && !moreA) {
      return "outputs differ only in their last line end";
    }
    if (!moreE || !moreA || le != la) {
      return "line " + std::to_string(number) + "\n  expected: [" + (moreE ? le : "<end>") +
             "]\n  actual:   [" + (moreA ? la : "<end>") + "]";
    }
  }
}

}  // namespace ocultacoes::testing
