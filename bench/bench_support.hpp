#pragma once

// Shared by the benchmark programs: the bundled events and a console that
// discards what is written.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "elements/element_file.hpp"
#include "elements/element_set.hpp"

namespace ocultacoes::bench {

/// The elements of a bundled event, e.g. "ELN26JAN"; ends the program when
/// the file cannot be read.
inline ElementSet loadEvent(std::string_view name) {
  std::string path = std::string(OCULTACOES_SOURCE_DIR) + "/examples/" + std::string(name) + ".DAT";
  std::ifstream file(path, std::ios::binary);
  std::stringstream data;
  data << file.rdbuf();
  std::optional<ElementSet> elements = parseElements(data.str());
  if (!file || !elements) {
    std::cerr << "cannot read " << path << '\n';
    std::exit(1);
  }
  return *elements;
}

/// A console that drops every line and gives the scripted answers in turn,
/// from the first again after the last: the computations and the formatting
/// run as in the program, without the cost of a terminal.
class NullConsole final : public Console {
 public:
  explicit NullConsole(std::vector<std::string> answers = {}) : answers_(std::move(answers)) {}

  void clearScreen() override {}
  void writeLine(std::string_view text) override { written_ += text.size(); }
  std::optional<std::string> readAnswer(std::string_view /*prompt*/) override {
    if (answers_.empty()) {
      return std::nullopt;
    }
    const std::string& answer = answers_[next_];
    next_ = (next_ + 1) % answers_.size();
    return answer;
  }

  /// Characters written so far, so that the lines are not optimised away.
  std::size_t written() const { return written_; }

 private:
  std::vector<std::string> answers_;
  std::size_t next_ = 0;
  std::size_t written_ = 0;
};

}  // namespace ocultacoes::bench
