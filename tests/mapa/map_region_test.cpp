// The region and projection of the map: a path that straddles the
// antimeridian gets a region across it, not the whole world; the region is
// widened to fill the frame; a longitude and its turns of 360 degrees fall
// on one point.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "mapa/map_area.hpp"
#include "mapa/svg_map.hpp"

namespace ocultacoes::mapa {
namespace {

PathDocument documentWith(std::vector<std::vector<std::pair<double, double>>> lines) {
  PathDocument d;
  int number = 0;
  for (const auto& line : lines) {
    PathSegment s{LineKind::Northern, ++number, true, {}};
    for (auto [lon, lat] : line) {
      s.vertices.push_back({lon, lat, 0, 0, 10});
    }
    d.segments.push_back(s);
  }
  return d;
}

TEST(MapRegion, TableOfPaths) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<double, double>>> lines;
    double west, east;  // expected, within 1e-9
  } cases[] = {
      // 20 degrees of path, a fifth of it as margin on each side.
      {"within a hemisphere", {{{-60, -10}, {-40, -20}}}, -64, -36},
      // 170 E to 170 W is 20 degrees across 180, not 340 the other way.
      {"across the antimeridian", {{{170, 10}, {180, 12}}, {{-180, 12}, {-170, 15}}}, 166, 194},
      // A tiny graze: at least 14 degrees wide.
      {"a short line", {{{-43.4, -21.8}, {-43.3, -21.7}}}, -43.35 - 7, -43.35 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeoBox box = mapRegion(documentWith(c.lines));
    EXPECT_NEAR(box.west, c.west, 1e-9);
    EXPECT_NEAR(box.east, c.east, 1e-9);
  }
  // Lines all round the Earth but for gaps of 10 degrees: the whole circle.
  std::vector<std::vector<std::pair<double, double>>> round(3);
  for (int lon = -180; lon <= 180; ++lon) {
    if (lon <= -60) round[0].emplace_back(lon, 0);
    if (lon >= -50 && lon <= 60) round[1].emplace_back(lon, 0);
    if (lon >= 70) round[2].emplace_back(lon, 0);
  }
  GeoBox all = mapRegion(documentWith(round));
  EXPECT_NEAR(all.east - all.west, 360, 1e-9);
  GeoBox world = mapRegion(PathDocument{});
  EXPECT_EQ(world.east - world.west, 360);
  EXPECT_EQ(world.north - world.south, 180);
}

TEST(MapProjectionFit, FillsTheFrameAndFoldsLongitudes) {
  MapProjection p({166, 194, 5, 25}, 10, 20, 1000, 700);
  GeoBox shown = p.box();
  // The frame is wider than the region (28 x 20 degrees at cos 15 deg):
  // latitude spans the frame's height, longitude is widened.
  EXPECT_NEAR(p.frameHeight(), 700, 1e-9);
  EXPECT_NEAR(p.frameWidth(), 1000, 1e-9);
  EXPECT_NEAR(shown.north - shown.south, 20, 1e-9);
  EXPECT_GT(shown.east - shown.west, 28);
  for (double lon : {-175.0, 175.0, 180.0}) {
    PixelPoint a = p.project(lon, 10), b = p.project(lon + 360, 10), c = p.project(lon - 360, 10);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.x, c.x, 1e-9);
    EXPECT_GT(a.x, 10);
    EXPECT_LT(a.x, 1010);
  }
  // East is to the right across the antimeridian.
  EXPECT_LT(p.project(179, 10).x, p.project(-179, 10).x);
  // North is up; the frame's corners are the region's.
  EXPECT_NEAR(p.project(shown.west, shown.north).x, 10, 1e-9);
  EXPECT_NEAR(p.project(shown.west, shown.north).y, 20, 1e-9);
  EXPECT_NEAR(p.project(shown.east - 1e-9, shown.south).y, 720, 1e-6);
}

// The regions asked for: S,O,N,L as typed (across the antimeridian when
// the west edge is east of the east one), a circle's box, and the Natural
// Earth scale each calls for.
TEST(MapArea, RegionsAskedForAndTheirDetail) {
  std::string error;
  std::optional<GeoBox> box = parseRegionText("-23.5, -44, -20.5, -41", error);
  ASSERT_TRUE(box) << error;
  EXPECT_EQ(box->south, -23.5);
  EXPECT_EQ(box->west, -44);
  EXPECT_EQ(box->north, -20.5);
  EXPECT_EQ(box->east, -41);
  box = parseRegionText("10,170,20,-170", error);
  ASSERT_TRUE(box) << error;
  EXPECT_EQ(box->east, 190);
  box = parseRegionText("20 30 S,46 W,20 S,43 W", error);
  ASSERT_TRUE(box) << error;
  EXPECT_EQ(box->south, -20.5);
  EXPECT_EQ(box->west, -46);
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "5,0,5,10", "91,0,92,1", "1,2,3,x"}) {
    EXPECT_FALSE(parseRegionText(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  // 150 km is 1.349 degrees of latitude; the box's longitudes are as wide
  // as the circle along its parallel nearest the equator.
  GeoBox c = regionAround(-22, -43, 150);
  EXPECT_NEAR(c.north - (-22), 150 / kKmPerDegree, 1e-12);
  EXPECT_NEAR(-22 - c.south, 150 / kKmPerDegree, 1e-12);
  EXPECT_NEAR(c.east - (-43), 150 / (kKmPerDegree * std::cos(c.north * 3.141592653589793 / 180)),
              1e-9);
  EXPECT_NEAR(c.east - (-43), -43 - c.west, 1e-12);
  // A circle about a pole holds every longitude.
  GeoBox polar = regionAround(89, 10, 300);
  EXPECT_EQ(polar.north, 90);
  EXPECT_EQ(polar.east - polar.west, 360);
  EXPECT_EQ(detailFor(c), MapDetail::Fine10m);
  EXPECT_EQ(detailFor({-60, -30, -30, 0}), MapDetail::Medium50m);
  EXPECT_EQ(detailFor({-180, 180, -90, 90}), MapDetail::Coarse110m);
}

}  // namespace
}  // namespace ocultacoes::mapa
