#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ocultacoes::companion {

/// A progress bar on standard error, drawn only when standard error is a
/// terminal and the bar is enabled (not --silencioso); otherwise every call
/// does nothing. Redraws at most ten times a second and clears its line at
/// finish() (or destruction), so that later messages start on a clean line.
class Progress {
 public:
  Progress(std::string label, double total, bool enabled);
  /// The same drawing on `out` when `terminal` (for tests).
  Progress(std::string label, double total, bool enabled, std::ostream& out, bool terminal);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// `done` of `total` units are done; `detail` is shown after the bar.
  void update(double done, std::string_view detail = {});
  /// Erases the bar, so that a message written next starts on a clean
  /// line; the next update() draws it again.
  void clear();
  void finish();
  bool active() const { return active_; }

 private:
  void draw(double done, std::string_view detail);

  std::string label_;
  double total_;
  bool active_;
  bool drawn_ = false;
  std::ostream* out_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace ocultacoes::companion
