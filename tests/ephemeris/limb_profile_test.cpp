// The lunar limb: the built-in heights against values read from the source
// grid, the profile of a sphere against the closed form, and the profile
// of the real grid against a brute-force search of every cell.

#include "sky/limb_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ephemeris/limb_data.hpp"

namespace ocultacoes::sky {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kDeg = kPi / 180;
constexpr double kSmoothKm = 0.2725076 * 6378.140;

/// A grid over the whole sphere with one height everywhere.
LimbGrid uniformGrid(std::uint32_t perDegree, double sphereKm, std::int16_t heightMetres) {
  std::vector<GridRow> rows;
  std::vector<GridRun> runs;
  std::size_t cells = 0;
  for (std::uint32_t i = 0; i < 180 * perDegree; ++i) {
    double lat = 90 - (i + 0.5) / perDegree;
    auto n = static_cast<std::uint32_t>(
        std::max(1.0, std::round(360.0 * perDegree * std::cos(lat * kDeg))));
    rows.push_back({n, 0, 1});
    runs.push_back({0, n, 0});
    cells += n;
  }
  return LimbGrid(perDegree, sphereKm, rows, runs, std::vector<std::int16_t>(cells, heightMetres));
}

TEST(LimbGrid, HoldsTheSourceHeights) {
  const LimbGrid& grid = ephemeris::builtInLimbGrid();
  // Cells of the source grid (16 per degree), read directly from it; at the
  // equator the reduced grid keeps them one for one, near the poles it
  // averages about six.
  struct Spot {
    double lat, lon, metres, tolerance;
  };
  for (Spot s : {Spot{-0.01, 90.01, -3817, 0}, Spot{-0.01, 270.01, 403, 0},
                 Spot{-0.01, 100.01, 2092, 0}, Spot{-0.01, 260.01, 2416, 0},
                 Spot{79.99, 0.01, -485, 250}, Spot{-80.01, 0.01, 2432, 250}}) {
    double h = 0;
    ASSERT_TRUE(grid.heightAt(s.lat, s.lon, h)) << s.lat << " " << s.lon;
    EXPECT_NEAR(h, s.metres, s.tolerance) << s.lat << " " << s.lon;
  }
  double h = 0;
  EXPECT_FALSE(grid.heightAt(5.41, 201.38, h));  // the far side's highest point: never at the limb
  EXPECT_FALSE(grid.heightAt(0, 0, h));          // the centre of the near side
  EXPECT_TRUE(grid.heightAt(0, -90, h));         // longitudes taken modulo 360
}

/// A grid like uniformGrid's with heights that change from cell to cell.
LimbGrid roughGrid(std::uint32_t perDegree) {
  LimbGrid flat = uniformGrid(perDegree, 1737.4, 0);
  std::vector<std::int16_t> heights;
  for (std::size_t i = 0; i < flat.runs().back().firstHeight + flat.runs().back().cells; ++i) {
    heights.push_back(static_cast<std::int16_t>((i * 7919) % 9001) - 4500);
  }
  return LimbGrid(perDegree, 1737.4, flat.rows(), flat.runs(), heights);
}

TEST(LimbGrid, ItsMapsOfMaximaBoundEveryCell) {
  // The coarse maps only skip terrain: the cell of every point, and every
  // point within half a degree of a place below 70 degrees of latitude,
  // must lie under them. Points on and beside the cells' edges, the poles
  // and longitude 0 included.
  LimbGrid coarse = roughGrid(1), rows3 = roughGrid(3);
  for (const LimbGrid* grid : {&ephemeris::builtInLimbGrid(), static_cast<const LimbGrid*>(&coarse),
                               static_cast<const LimbGrid*>(&rows3)}) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / 16777216.0;  // 0..1
    };
    for (int i = 0; i < 200000; ++i) {
      double lat = 180 * next() - 90, lon = 720 * next() - 360;
      if (i % 4 == 1) lat = 90 - std::round((90 - lat) * 16) / 16 + (next() - 0.5) * 1e-12;
      if (i % 4 == 2) lon = std::round(lon * 2) / 2 + (next() - 0.5) * 1e-12;
      double h = 0;
      if (grid->heightAt(lat, lon, h)) {
        ASSERT_LE(h, grid->highestNear(lat, lon)) << lat << " " << lon;
      }
      if (std::fabs(lat) <= 70) {
        double qLat = lat + 0.98 * (next() - 0.5), qLon = lon + 0.98 * (next() - 0.5);
        ASSERT_LE(grid->highestNear(qLat, qLon), grid->highestAround(lat, lon))
            << lat << " " << lon << " " << qLat << " " << qLon;
      }
    }
  }
}

TEST(LimbGrid, ACellAroundAPlaceIsTheCellOfEveryPointNearIt) {
  // cellAround's cell is heightAt's at the place and at either end of its
  // margin, also beside the cells' edges; it says no across longitude 0.
  const LimbGrid& grid = ephemeris::builtInLimbGrid();
  std::uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;  // 0..1
  };
  int found = 0;
  for (int i = 0; i < 200000; ++i) {
    double margin = i % 2 == 0 ? 1e-9 : 1e-4;
    double lat = 178 * next() - 89, lon = 359.9 * next() - 179.95;
    if (i % 3 == 1) lat = 90 - std::round((90 - lat) * 16) / 16 + (next() - 0.5) * 4 * margin;
    if (i % 3 == 2) lon = std::round(lon / 360 * 5760) * 360 / 5760 + (next() - 0.5) * 4 * margin;
    GridCell cell{};
    if (!grid.cellAround(lat, lon, margin, cell)) {
      continue;
    }
    ++found;
    double expected = 0;
    bool held = grid.heightIn(cell, expected);
    for (double dLat : {-margin, 0.0, margin}) {
      for (double dLon : {-margin, 0.0, margin}) {
        double h = 0;
        ASSERT_EQ(grid.heightAt(lat + dLat, lon + dLon, h), held) << lat << " " << lon;
        if (held) {
          ASSERT_EQ(h, expected) << lat << " " << lon;
        }
      }
    }
  }
  EXPECT_GT(found, 150000);
  GridCell cell{};
  EXPECT_FALSE(grid.cellAround(0, 5e-10, 1e-9, cell));
  EXPECT_FALSE(grid.cellAround(0, 179.9999999995, 1e-9, cell));
}

TEST(LimbGrid, RefusesDamagedFiles) {
  const std::string path = ephemeris::builtInLimbPath();
  ASSERT_FALSE(path.empty());
  std::string bytes;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(f);
  }
  EXPECT_NO_THROW(LimbGrid::decode(bytes));
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 1;
  std::string longer = bytes + "x";
  for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), flipped, longer,
                                 std::string("OCULIMBO"), std::string()}) {
    EXPECT_THROW(LimbGrid::decode(bad), std::runtime_error) << bad.size();
  }
}

TEST(LimbProfile, OfASphereIsTheClosedForm) {
  // A sphere of radius r seen from D has the limb at asin(r/D): against
  // the smooth Moon that is r - Rs as a length and asin(r/D) - asin(Rs/D)
  // as an angle, at every axis angle and libration (to the centimetre the
  // section's steps of a 32nd of a degree miss the tangent point by).
  for (std::int16_t h : {std::int16_t{0}, std::int16_t{692}, std::int16_t{-1500}}) {
    LimbGrid grid = uniformGrid(16, 1737.4, h);
    for (LimbView view : {LimbView{0, 0, 384400}, LimbView{-7.5, 6.6, 357000}}) {
      double r = 1737.4 + h / 1000.0;
      double arcsec =
          (std::asin(r / view.distanceKm) - std::asin(kSmoothKm / view.distanceKm)) / kDeg * 3600;
      for (const LimbHeight& p : limbProfile(grid, view, 3, 37, 10, kSmoothKm)) {
        EXPECT_TRUE(p.covered);
        EXPECT_NEAR(p.heightKm, r - kSmoothKm, 1e-4);
        EXPECT_NEAR(p.heightArcsec, arcsec, 6e-5);
      }
    }
  }
  // 1 km at the mean distance is 0.537 arcseconds.
  LimbGrid grid = uniformGrid(4, kSmoothKm + 1, 0);
  EXPECT_NEAR(limbHeight(grid, {0, 0, 384400}, 0, kSmoothKm).heightArcsec, 0.5366, 5e-4);
}

TEST(LimbProfile, PointsAtTheSkysNorthAndEast) {
  // Seen from the mean Earth the limb at AA 0 is the north pole, at AA 90
  // (the sky's east) the selenographic west (270 E), at AA 270 the east.
  const LimbGrid& grid = ephemeris::builtInLimbGrid();
  LimbView view{0, 0, 384400};
  EXPECT_GT(limbHeight(grid, view, 0, kSmoothKm).latitudeDeg, 85);
  EXPECT_NEAR(limbHeight(grid, view, 90, kSmoothKm).longitudeDeg, 270, 4.5);
  EXPECT_NEAR(limbHeight(grid, view, 270, kSmoothKm).longitudeDeg, 90, 4.5);
  EXPECT_NEAR(limbHeight(grid, view, 180, kSmoothKm).latitudeDeg, -90, 5);
}

TEST(LimbProfile, MatchesABruteForceSearchOfTheGrid) {
  // Every cell within the window of the limb plane, its apparent distance
  // from the Moon's centre, kept per axis angle when its centre lies within
  // a quarter cell of the section (the section surely crosses it) and
  // within three quarters of a cell (it may cross it): the profile's limb
  // lies between the two maxima.
  const LimbGrid& grid = ephemeris::builtInLimbGrid();
  const double cell = 1.0 / grid.rowsPerDegree() * kDeg;  // radians of arc
  // At zero libration the sections run along the grid's rows and columns,
  // where the bracket is wide: there only the bounds are checked.
  struct Case {
    LimbView view;
    double medianBracketKm;
  };
  for (const Case& testCase : {Case{{0, 0, 384400}, 1}, Case{{5.3, -6.1, 370000}, 0.15},
                               Case{{-7.2, 4.4, 402000}, 0.15}}) {
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    const LimbView view = testCase.view;
    const double bracketKm = testCase.medianBracketKm;
    double l = view.librationLongitudeDeg * kDeg, b = view.librationLatitudeDeg * kDeg;
    double e[3] = {std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b)};
    double n[3] = {-e[2] * e[0], -e[2] * e[1], 1 - e[2] * e[2]};
    double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= nn;
    double east[3] = {e[1] * n[2] - e[2] * n[1], e[2] * n[0] - e[0] * n[2],
                      e[0] * n[1] - e[1] * n[0]};
    constexpr int kAngles = 720;  // every half degree
    std::vector<double> sure(kAngles, -1), may(kAngles, -1);
    const auto& rows = grid.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      double lat = grid.rowLatitudeDeg(i) * kDeg;
      for (std::uint32_t k = 0; k < rows[i].runCount; ++k) {
        const GridRun& run = grid.runs()[rows[i].firstRun + k];
        for (std::uint32_t c = 0; c < run.cells; ++c) {
          double lon = grid.columnLongitudeDeg(i, run.firstColumn + c) * kDeg;
          double p[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                         std::sin(lat)};
          double pe = p[0] * e[0] + p[1] * e[1] + p[2] * e[2];
          double theta = std::asin(pe);
          // The window the profile searches: about the plane where a sphere
          // of the grid's radius has its limb.
          double plane = std::asin(grid.sphereRadiusKm() / view.distanceKm);
          // A cell at the window's edge may be met or not: it counts for
          // the upper bound only.
          double fromPlane = std::fabs(theta - plane);
          if (fromPlane > kLimbWindowDeg * kDeg + cell) continue;
          bool inside = fromPlane <= kLimbWindowDeg * kDeg - cell;
          double pn = p[0] * n[0] + p[1] * n[1] + p[2] * n[2];
          double pw = p[0] * east[0] + p[1] * east[1] + p[2] * east[2];
          double aa = std::atan2(pw, pn);
          int slot = static_cast<int>(std::lround(aa / kDeg * 2));
          slot = (slot % kAngles + kAngles) % kAngles;
          double a0 = slot * 0.5 * kDeg;
          // Distance of the cell's centre from the section's plane.
          double off = std::fabs(pw * std::cos(a0) - pn * std::sin(a0));
          if (off > 0.75 * cell || pn * std::cos(a0) + pw * std::sin(a0) < 0) continue;
          double r = grid.sphereRadiusKm() + grid.height(run.firstHeight + c) / 1000.0;
          // The section meets the cell within 0.75 cell of its centre's
          // theta, where the point's apparent distance ranges so.
          auto alphaAt = [&](double t) {
            return std::atan2(r * std::cos(t), view.distanceKm - r * std::sin(t));
          };
          double t0 = theta - 0.75 * cell, t1 = theta + 0.75 * cell;
          double tangent = std::asin(r / view.distanceKm);
          double highest = std::max(alphaAt(t0), alphaAt(t1));
          if (tangent > t0 && tangent < t1) highest = alphaAt(tangent);
          may[slot] = std::max(may[slot], highest);
          if (off <= 0.25 * cell && inside) {
            sure[slot] = std::max(sure[slot], std::min(alphaAt(t0), alphaAt(t1)));
          }
        }
      }
    }
    std::vector<LimbHeight> profile = limbProfile(grid, view, 0, 0.5, kAngles, kSmoothKm);
    double smooth = std::asin(kSmoothKm / view.distanceKm);
    // Where a section runs along a row's edge no centre lies that near it:
    // those few angles have only the upper bound. The bracket is narrow
    // for most angles (its median is checked), so the bounds say much.
    std::vector<double> gaps;
    for (int s = 0; s < kAngles; ++s) {
      double got = profile[static_cast<std::size_t>(s)].heightArcsec;
      EXPECT_LE(got, (may[s] - smooth) / kDeg * 3600 + 1e-6) << "AA " << s * 0.5;
      if (sure[s] < 0) continue;
      EXPECT_GE(got, (sure[s] - smooth) / kDeg * 3600 - 1e-6) << "AA " << s * 0.5;
      gaps.push_back(view.distanceKm * (std::sin(may[s]) - std::sin(sure[s])));
    }
    EXPECT_GT(gaps.size(), kAngles * 9 / 10);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], bracketKm) << "km between the bounds, median";
  }
}

TEST(LimbProfile, ShiftsContactsByHeightOverNormalSpeed) {
  // A limb 0.5 arcseconds high met at 0.25 arcseconds per second: the star
  // disappears 2 s early and reappears 2 s late.
  EXPECT_DOUBLE_EQ(contactShiftSeconds(0.5, 0.25, true), -2);
  EXPECT_DOUBLE_EQ(contactShiftSeconds(0.5, 0.25, false), 2);
  EXPECT_DOUBLE_EQ(contactShiftSeconds(0, 0.25, true), 0);
}

}  // namespace
}  // namespace ocultacoes::sky
