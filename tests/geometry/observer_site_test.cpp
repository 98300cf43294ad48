// Geocentric factors of an observer site from its geodetic latitude and height.

#include "geometry/observer_site.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ocultacoes {
namespace {

constexpr double kDR = 3.14159265359 / 180;
constexpr double kAxisRatio = 0.99664719;
constexpr double kRadiusMetres = 6378140;

struct SiteCase {
  double latitude;  // degrees
  double height;    // metres
  double reducedLat;
  double rhoSinPhi;
  double rhoCosPhi;
};

// Expected values: python3, u' = atan(tan(DR phi) 0.99664719),
// rho sin = 0.99664719 sin u' + sin(DR phi) h/6378140,
// rho cos = cos(DR phi) h/6378140 + cos u', DR = 3.14159265359/180.
const SiteCase kSites[] = {
    {0, 0, 0, 0, 1},
    {10, 0, 0.17395950301116644, 0.1725031226486895, 0.98490716481598306},
    {45, 0, 0.78371894492294836, 0.70355158776938498, 0.70829317045826667},
    {45, 1000, 0.78371894492294836, 0.70366245187415322, 0.70840403456303491},
    {-30, 1000, -0.52214574937281522, -0.4971473235604435, 0.8668867826721175},
    // Beyond +-90: u' is that of the latitude moved by 180 degrees.
    {100, 0, -1.3956881668835184, -0.98140616379521051, 0.17421464451016025},
    {100, 1000, -1.3956881668835184, -0.98125176019901916, 0.17418741899023327},
    {190, 0, 0.17395950301137247, 0.17250312264889175, 0.98490716481594742},
};

TEST(SiteFromGeodetic, GeocentricFactors) {
  for (const SiteCase& c : kSites) {
    SCOPED_TRACE(::testing::Message() << "latitude " << c.latitude << " height " << c.height);
    ObserverSite site = siteFromGeodetic(c.latitude, 12.5, c.height);
    EXPECT_EQ(site.latitude, c.latitude);
    EXPECT_EQ(site.longitude, 12.5);
    EXPECT_EQ(site.height, c.height);
    EXPECT_NEAR(site.latRad, kDR * c.latitude, 1e-15);
    EXPECT_NEAR(site.reducedLat, c.reducedLat, 1e-12);
    EXPECT_NEAR(site.rhoSinPhi, c.rhoSinPhi, 1e-12);
    EXPECT_NEAR(site.rhoCosPhi, c.rhoCosPhi, 1e-12);
  }
}

TEST(SiteFromGeodetic, HeightRaisesBothFactorsByItsShareOfTheRadius) {
  ObserverSite low = siteFromGeodetic(45, 0, 0);
  ObserverSite high = siteFromGeodetic(45, 0, 1000);
  double rise = 1000 / kRadiusMetres * std::sin(45 * kDR);  // about 1.1e-4
  EXPECT_NEAR(high.rhoSinPhi - low.rhoSinPhi, rise, 1e-15);
  EXPECT_NEAR(high.rhoCosPhi - low.rhoCosPhi, rise, 1e-15);
}

TEST(SiteFromGeodetic, LatitudeBeyondNinetyKeepsItsRadianValue) {
  // 100 and -80 give the same factors at sea level, but the radian latitude
  // (used by the altitude and the parallactic angle) stays that of 100.
  ObserverSite beyond = siteFromGeodetic(100, 0, 0);
  ObserverSite folded = siteFromGeodetic(-80, 0, 0);
  EXPECT_NEAR(beyond.rhoSinPhi, folded.rhoSinPhi, 1e-12);
  EXPECT_NEAR(beyond.rhoCosPhi, folded.rhoCosPhi, 1e-12);
  EXPECT_NEAR(beyond.latRad, 100 * kDR, 1e-15);
}

TEST(SiteFromGeodetic, PolesAreFiniteWithTheFullPolarRadius) {
  for (double sign : {1.0, -1.0}) {
    for (double height : {0.0, 1000.0, -50.0}) {
      SCOPED_TRACE(::testing::Message() << "pole " << sign << " height " << height);
      ObserverSite site = siteFromGeodetic(90 * sign, 0, height);
      EXPECT_EQ(site.rhoCosPhi, 0);
      EXPECT_DOUBLE_EQ(site.rhoSinPhi, sign * (kAxisRatio + height / kRadiusMetres));
      EXPECT_TRUE(std::isfinite(site.reducedLat));
      EXPECT_NEAR(site.reducedLat, sign * 3.14159265359 / 2, 1e-12);
    }
  }
}

TEST(SiteFromGeodetic, NextToThePoleJoinsThePoleValue) {
  // The pole's exact values continue those of the latitudes beside it.
  ObserverSite pole = siteFromGeodetic(90, 0, 0);
  ObserverSite near = siteFromGeodetic(89.9999999, 0, 0);
  EXPECT_NEAR(near.rhoSinPhi, pole.rhoSinPhi, 1e-12);
  EXPECT_NEAR(near.rhoCosPhi, pole.rhoCosPhi, 1e-8);
  EXPECT_GT(near.rhoCosPhi, 0);
}

}  // namespace
}  // namespace ocultacoes
