#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"

namespace ocultacoes {

/// A console over scripted input held in memory, writing what a piped run
/// writes: a form feed for a cleared screen, and each answer echoed after
/// its prompt. For tests and the fuzz targets.
class MemoryConsole final : public Console {
 public:
  explicit MemoryConsole(std::string input) : input_(std::move(input)) {}

  void clearScreen() override;
  void writeLine(std::string_view text) override;
  std::optional<std::string> readAnswer(std::string_view prompt) override;

  const std::string& output() const { return output_; }

 private:
  std::string input_;
  std::size_t pos_ = 0;
  bool pendingCr_ = false;
  std::string output_;
};

}  // namespace ocultacoes
