#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ocultacoes::companion {

/// A progress bar on standard error, drawn only when standard error is a
/// terminal and the bar is enabled (not --silencioso); otherwise every call
/// does nothing. Redraws a step at most ten times a second (a new step at
/// once) and clears its line at
/// finish() (or destruction), so that later messages start on a clean line.
class Progress {
 public:
  Progress(std::string label, bool enabled);
  /// The same drawing on `out` when `terminal` (for tests).
  Progress(std::string label, bool enabled, std::ostream& out, bool terminal);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// `done` of `total` `unit`s are done: the bar, its percentage and the
  /// count after it ("local 767 de 20000") are of that one count, so they
  /// never disagree. Without a total (0), only the count ("4096 locais"),
  /// or only `unit` when nothing is counted yet (a step that is not counted).
  void update(std::size_t done, std::size_t total, std::string_view unit);
  /// Erases the bar, so that a message written next starts on a clean
  /// line; the next update() draws it again.
  void clear();
  void finish();
  bool active() const { return active_; }

 private:
  void draw(std::size_t done, std::size_t total, std::string_view unit);

  std::string label_;
  bool active_;
  bool drawn_ = false;
  std::ostream* out_;
  std::chrono::steady_clock::time_point last_{};
  std::string unit_;  // of the last drawing
};

}  // namespace ocultacoes::companion
