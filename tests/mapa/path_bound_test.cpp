// The walk along the lines is bounded whatever the elements: corrupted
// numbers that still read (the fuzz input kept in the corpus) break the
// lines into hundreds of pieces; the walk stops well before the output and
// the time grow with them, and real events are untouched by the bound.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "elements/element_file.hpp"
#include "mapa/path_lines.hpp"
#include "support/map_checks.hpp"

namespace ocultacoes::testing {
namespace {

std::size_t vertices(const std::vector<mapa::PathSegment>& segments) {
  std::size_t n = 0;
  for (const mapa::PathSegment& s : segments) n += s.vertices.size();
  return n;
}

TEST(PathLines, CorruptedElementsGiveABoundedWalk) {
  std::optional<ElementSet> corrupted =
      parseElements(readText(sourcePath("fuzz/corpus/path/corrupted-d1")));
  ASSERT_TRUE(corrupted);
  for (double step : {5.0, 0.1}) {
    SCOPED_TRACE(step);
    mapa::PathOptions options;
    options.stepDeg = step;
    options.includeBelow = true;
    const std::size_t grid = static_cast<std::size_t>(360 / step) + 1;
    // Three lines, each at most four sweeps of the grid (and the crossings).
    EXPECT_LE(vertices(mapa::computePathLines(*corrupted, options)), 3 * (4 * grid + 64) + 200);
  }
  // A real event: each line once across its longitudes, as before.
  std::optional<ElementSet> real = parseElements(readText(sourcePath("examples/ELN26JAN.DAT")));
  ASSERT_TRUE(real);
  mapa::PathOptions options;
  options.includeBelow = true;
  EXPECT_EQ(vertices(mapa::computePathLines(*real, options)), 10815u);
}

}  // namespace
}  // namespace ocultacoes::testing
