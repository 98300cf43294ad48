#include "companion/progress.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace ocultacoes::companion {

Progress::Progress(std::string label, double total, bool enabled)
    : Progress(std::move(label), total, enabled, std::cerr, ::isatty(STDERR_FILENO) == 1) {}

Progress::Progress(std::string label, double total, bool enabled, std::ostream& out, bool terminal)
    : label_(std::move(label)), total_(total), active_(enabled && terminal), out_(&out) {}

Progress::~Progress() { finish(); }

void Progress::update(double done, std::string_view detail) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  draw(done, detail);
}

void Progress::draw(double done, std::string_view detail) {
  constexpr int kWidth = 30;
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on
  // "text" + std::string.
  std::string line = "\r";
  line += label_;
  line += ' ';
  if (total_ > 0 && std::isfinite(total_) && std::isfinite(done)) {
    double fraction = done / total_;
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    const int filled = static_cast<int>(fraction * kWidth);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kWidth - filled), ' ');
    line += ']';
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100));
    line += percent;
  }
  if (!detail.empty()) {
    line += ' ';
    line += detail;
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
