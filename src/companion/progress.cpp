#include "companion/progress.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

namespace ocultacoes::companion {

Progress::Progress(std::string label, bool enabled)
    : Progress(std::move(label), enabled, std::cerr, ::isatty(STDERR_FILENO) == 1) {}

Progress::Progress(std::string label, bool enabled, std::ostream& out, bool terminal)
    : label_(std::move(label)), active_(enabled && terminal), out_(&out) {}

Progress::~Progress() {
  finish();
}

void Progress::update(std::size_t done, std::size_t total, std::string_view unit) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  // A new step is shown at once; the same step at most ten times a second.
  if (drawn_ && unit == unit_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  unit_ = unit;
  draw(done, total, unit);
}

void Progress::draw(std::size_t done, std::size_t total, std::string_view unit) {
  constexpr int kWidth = 30;
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on
  // "text" + std::string.
  std::string line = "\r";
  line += label_;
  line += ' ';
  if (total > 0) {
    const std::size_t shown = done < total ? done : total;
    const double fraction = static_cast<double>(shown) / static_cast<double>(total);
    const int filled = static_cast<int>(fraction * kWidth);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kWidth - filled), ' ');
    line += ']';
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100));
    line += percent;
    line += ' ';
  }
  if (total > 0) {
    line += unit;
    line += ' ';
    line += std::to_string(done);
    line += " de ";
    line += std::to_string(total);
  } else if (done > 0) {
    line += std::to_string(done);
    line += ' ';
    line += unit;
  } else {
    line += unit;  // a step that is not counted
  }
  line += "\x1b[K";  // erase the rest of the line
  *out_ << line << std::flush;
  drawn_ = true;
}

void Progress::clear() {
  if (!active_ || !drawn_) return;
  *out_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

void Progress::finish() {
  if (!active_) return;
  if (drawn_) *out_ << "\r\x1b[K" << std::flush;
  active_ = false;
}

}  // namespace ocultacoes::companion
