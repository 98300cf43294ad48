#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

// The least of a function of one variable on an interval where it has one
// minimum: the golden section, the successive parabolas, and the rule that
// joins them. Every search of a closest approach or a nearest point above
// the core uses these; their stopping rules are the callers' arguments.

namespace ocultacoes::sky {

/// (sqrt(5) - 1)/2, the golden section's ratio: each step keeps this part
/// of the interval.
inline constexpr double kGoldenRatio = 0.6180339887498949;

/// A golden-section bracket: the interval and its two inner points, with
/// the function's values there.
struct GoldenBracket {
  double lo, hi;  // the interval, lo < hi (or lo = hi when it is a point)
  double x1, f1;  // inner point nearer lo, hi - ratio (hi - lo), and f there
  double x2, f2;  // inner point nearer hi, lo + ratio (hi - lo), and f there

  /// The better of the inner points and its value (x2 on a tie).
  std::pair<double, double> best() const { return f1 < f2 ? std::pair{x1, f1} : std::pair{x2, f2}; }
};

/// The golden-section search for the least of `f` on [lo, hi].
///
/// Given: `f`, callable on a double, giving a value that compares with <;
/// [lo, hi] the interval; `width`, the width below which the search stops;
/// `maxSteps`, the most steps it takes.
///
/// Returned: the last bracket; the minimum lies within [lo, hi] of it when
/// f has one minimum on the first interval.
///
/// Method: f at the two inner points; the side of the larger value is
/// dropped, and the kept inner point is an inner point of the new interval,
/// so each step costs one value of f. The values are compared with < only:
/// on a tie the lower side is dropped.
///
/// Notes:
/// 1. f is called first at x1, then at x2, then once a step.
/// 2. A NaN compares false: a NaN at x1 drops the lower side, at x2 (with
///    x1 a number) the upper one.
///
/// Reference: J. Kiefer, "Sequential minimax search for a maximum", Proc.
/// Amer. Math. Soc. 4 (1953) 502; W. H. Press et al., Numerical Recipes,
/// 3rd ed. (2007), 10.2.
template <typename F>
GoldenBracket goldenSection(const F& f, double lo, double hi, double width,
                            int maxSteps = INT_MAX) {
  GoldenBracket b{lo, hi, hi - kGoldenRatio * (hi - lo), 0, lo + kGoldenRatio * (hi - lo), 0};
  b.f1 = f(b.x1);
  b.f2 = f(b.x2);
  for (int step = 0; step < maxSteps && b.hi - b.lo > width; ++step) {
    if (b.f1 < b.f2) {
      b.hi = b.x2;
      b.x2 = b.x1;
      b.f2 = b.f1;
      b.x1 = b.hi - kGoldenRatio * (b.hi - b.lo);
      b.f1 = f(b.x1);
    } else {
      b.lo = b.x1;
      b.x1 = b.x2;
      b.f1 = b.f2;
      b.x2 = b.lo + kGoldenRatio * (b.hi - b.lo);
      b.f2 = f(b.x2);
    }
  }
  return b;
}

/// The least of a distance found by successive parabolas through its
/// square.
///
/// Given: `distance`, callable on a double, a non-negative value (or a NaN
/// or an infinity where it has none); lo < mid < hi, three points, and
/// `distanceAtMid`, the distance at mid (known to the caller); `tolerance`,
/// the step below which the vertex stands; `maxPasses`, the most parabolas.
///
/// Returned: the abscissa of the least distance and the distance there,
/// or nothing when the parabolas fail (the caller then takes the golden
/// section).
///
/// Method: near the nearest point of a smooth curve the squared distance
/// is a parabola to the second order (the distance itself has a corner
/// where it reaches zero). Through the three points' squares, by divided
/// differences, the vertex; it replaces the point of the largest value,
/// the points kept in order; until the vertex lies within `tolerance` of
/// one of them.
///
/// Notes:
/// 1. Fails when the parabola opens downward or is flat, when its vertex
///    falls outside the points' span, when the distance at the vertex is
///    not finite, or after `maxPasses` parabolas.
/// 2. The distance is called at lo and hi first, then once a pass.
template <typename Distance>
std::optional<std::pair<double, double>> parabolicMinimum(const Distance& distance, double lo,
                                                          double mid, double hi,
                                                          double distanceAtMid, double tolerance,
                                                          int maxPasses) {
  double x[3] = {lo, mid, hi};
  double f[3] = {distance(lo), distanceAtMid, distance(hi)};
  for (double& v : f) {
    v *= v;
  }
  for (int pass = 0; pass < maxPasses; ++pass) {
    double d10 = (f[1] - f[0]) / (x[1] - x[0]);
    double d21 = (f[2] - f[1]) / (x[2] - x[1]);
    double curvature = (d21 - d10) / (x[2] - x[0]);
    if (!std::isfinite(curvature) || !(curvature > 0)) {
      return std::nullopt;
    }
    double vertex = (x[0] + x[1]) / 2 - d10 / (2 * curvature);
    double lowest = std::min({x[0], x[1], x[2]});
    double highest = std::max({x[0], x[1], x[2]});
    if (!(vertex >= lowest && vertex <= highest)) {
      return std::nullopt;
    }
    double fv = distance(vertex);
    if (!std::isfinite(fv)) {
      return std::nullopt;
    }
    double moved =
        std::min({std::fabs(vertex - x[0]), std::fabs(vertex - x[1]), std::fabs(vertex - x[2])});
    if (moved < tolerance) {
      return std::pair{vertex, fv};
    }
    // The vertex takes the place of the highest of the three.
    int worst = f[0] >= f[1] && f[0] >= f[2] ? 0 : f[1] >= f[2] ? 1 : 2;
    x[worst] = vertex;
    f[worst] = fv * fv;
    // Kept in order for the differences.
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2 - i; ++j) {
        if (x[j] > x[j + 1]) {
          std::swap(x[j], x[j + 1]);
          std::swap(f[j], f[j + 1]);
        }
      }
    }
  }
  return std::nullopt;
}

/// When each way of `leastDistanceOnInterval` stops.
struct IntervalStops {
  double parabolaStep;  // a parabola's vertex moving less than this stands, units of x
  int parabolaPasses;   // the most parabolas
  double goldenWidth;   // the golden section stops at this width, units of x
  int goldenSteps;      // and after this many steps
};

/// The least of a distance on [lo, hi] with one minimum there: parabolas
/// first, the golden section where they fail.
///
/// Given: `distance` as for parabolicMinimum; lo < mid < hi, mid the
/// best point known (a sample), `distanceAtMid` the distance there;
/// `stops`, when each way stops.
///
/// Returned: the abscissa found and the distance there (the parabolas'
/// vertex, or the better inner point of the golden section's last bracket).
///
/// Method: near a smooth minimum the parabolas converge in a few passes;
/// where the curve is not smooth enough (it leaves its domain, turns
/// sharply) they fail, and the golden section, slower but sure, searches
/// the whole interval.
///
/// Notes:
/// 1. A golden section run on its own, or parabolas after it, is the
///    caller's: take goldenSection and parabolicMinimum.
template <typename Distance>
std::pair<double, double> leastDistanceOnInterval(const Distance& distance, double lo, double mid,
                                                  double hi, double distanceAtMid,
                                                  const IntervalStops& stops) {
  if (auto vertex = parabolicMinimum(distance, lo, mid, hi, distanceAtMid, stops.parabolaStep,
                                     stops.parabolaPasses)) {
    return *vertex;
  }
  return goldenSection(distance, lo, hi, stops.goldenWidth, stops.goldenSteps).best();
}

}  // namespace ocultacoes::sky
