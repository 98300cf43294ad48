// The fundamental-plane state of one instant for one site.

#include "geometry/plane_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ocultacoes {
namespace {

constexpr double kDR = 3.14159265359 / 180;

/// x = 0.5 t, y = 0.3, d = 0, mu = 15 t, L0 = 0.27, no cone, no deltaT.
ElementSet workedExample() {
  ElementSet e{};
  e.L0 = 0.27;
  e.x1 = 0.5;
  e.y0 = 0.3;
  e.mu1 = 15;
  return e;
}

TEST(EvaluatePlane, WorkedExampleFieldByField) {
  // Expected values: python3 with the formulas written out for a site at
  // 10 N, 0, 0 m (rho sin = 0.1725031226486895, rho cos = 0.98490716481598306).
  ObserverSite site = siteFromGeodetic(10, 0, 0);
  PlaneState p = evaluatePlane(workedExample(), site, 0);
  EXPECT_EQ(p.t, 0);
  EXPECT_EQ(p.d, 0);
  EXPECT_EQ(p.cosD, 1);
  EXPECT_EQ(p.sinD, 0);
  EXPECT_EQ(p.H, 0);
  EXPECT_EQ(p.cosH, 1);
  EXPECT_EQ(p.sinH, 0);
  EXPECT_NEAR(p.sinAlt, std::cos(10 * kDR), 1e-15);
  EXPECT_NEAR(p.trueAlt, 80, 1e-9);
  EXPECT_NEAR(p.refraction, 0.17251692419136294, 1e-9);
  EXPECT_NEAR(p.apparentAlt, 80.00287528206393, 1e-9);
  EXPECT_EQ(p.scale, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0.3);
  EXPECT_EQ(p.xi, 0);
  EXPECT_NEAR(p.eta, 0.1725031226486895, 1e-14);
  EXPECT_NEAR(p.zeta, 0.98490716481598306, 1e-14);
  EXPECT_EQ(p.L, 0.27);
  EXPECT_EQ(p.u, 0);
  EXPECT_NEAR(p.v, 0.12749687735131049, 1e-14);
  EXPECT_NEAR(p.xiDot, 0.25784805555916723, 1e-14);
  EXPECT_EQ(p.etaDot, 0);
  EXPECT_EQ(p.xDot, 0.5);
  EXPECT_EQ(p.yDot, 0);
  EXPECT_NEAR(p.a, 0.24215194444083277, 1e-14);
  EXPECT_EQ(p.b, 0);
  EXPECT_DOUBLE_EQ(p.nSquared, p.a * p.a);
  EXPECT_DOUBLE_EQ(p.n, p.a);
  // The centre line (y = 0.3) passes north of the site: m < 0.
  EXPECT_NEAR(p.m, -0.47221065685670549, 1e-13);
}

TEST(EvaluatePlane, ScaleFactorMultipliesTheSiteButNotItsXRate) {
  // Site 60 N, d = 5 + 0.01 t, H = 60 degrees at t = 0: true altitude 18.94,
  // f = 1.0000030904031252. Expected values: python3, formulas written out.
  ElementSet e = workedExample();
  e.d0 = 5;
  e.d1 = 0.01;
  e.mu0 = 60;
  ObserverSite site = siteFromGeodetic(60, 0, 0);
  PlaneState p = evaluatePlane(e, site, 0);
  EXPECT_NEAR(p.trueAlt, 18.936967044278326, 1e-9);
  EXPECT_NEAR(p.scale, 1.0000030904031252, 1e-13);
  EXPECT_NEAR(p.xi, 0.43410518558571703, 1e-14);
  EXPECT_NEAR(p.eta, 0.83727264770764598, 1e-14);
  EXPECT_NEAR(p.zeta, 0.32483997944139514, 1e-14);
  // xiDot from the unscaled rho cos phi'; f would move it by 2e-7.
  EXPECT_NEAR(p.xiDot, 0.06561476355246941, 1e-15);
  // etaDot from the scaled xi and zeta.
  EXPECT_NEAR(p.etaDot, 0.0098484202804301028, 1e-15);
  EXPECT_NEAR(p.a, 0.5 - p.xiDot, 1e-15);
  EXPECT_NEAR(p.b, -p.etaDot, 1e-15);
}

TEST(EvaluatePlane, ConeFactorShrinksTheShadowWithZeta) {
  ElementSet e = workedExample();
  ObserverSite site = siteFromGeodetic(-35, 40, 500);
  for (double t : {-2.0, 0.0, 1.5}) {
    EXPECT_EQ(evaluatePlane(e, site, t).L, 0.27);
  }
  e.cone = 4600;
  PlaneState p = evaluatePlane(e, site, 0.7);
  EXPECT_NEAR(p.L, 0.27 - 4600 * p.zeta / 1e6, 1e-16);
  EXPECT_NE(p.L, 0.27);
}

TEST(EvaluatePlane, DeltaTEntersOnlyTheHourAngle) {
  ElementSet e = workedExample();
  e.mu0 = 30;
  ObserverSite site = siteFromGeodetic(20, -15, 0);
  PlaneState before = evaluatePlane(e, site, 0.25);
  e.deltaT = 239.345;
  PlaneState after = evaluatePlane(e, site, 0.25);
  EXPECT_NEAR(before.H - after.H, kDR, 1e-15);
  EXPECT_EQ(before.d, after.d);
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
  EXPECT_EQ(before.L, after.L);
}

TEST(EvaluatePlane, RepeatedCallsGiveIdenticalStates) {
  ElementSet e = workedExample();
  e.x2 = 0.001;
  e.y1 = -0.05;
  e.d0 = 12;
  e.d1 = -0.003;
  e.mu0 = 300;
  e.cone = 4600;
  ObserverSite site = siteFromGeodetic(-23.5, 46.6, 760);
  PlaneState first = evaluatePlane(e, site, 0.4);
  evaluatePlane(e, siteFromGeodetic(52, -13, 34), -3);
  evaluatePlane(e, site, 7);
  PlaneState again = evaluatePlane(e, site, 0.4);
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
}

TEST(EvaluatePlane, QuadraticTermsOfTheAxis) {
  ElementSet e = workedExample();
  e.x0 = 0.1;
  e.x2 = 0.02;
  e.y1 = -0.1;
  e.y2 = 0.03;
  PlaneState p = evaluatePlane(e, siteFromGeodetic(10, 0, 0), 2);
  EXPECT_NEAR(p.x, 0.1 + 0.5 * 2 + 0.02 * 4, 1e-15);
  EXPECT_NEAR(p.y, 0.3 - 0.1 * 2 + 0.03 * 4, 1e-15);
  EXPECT_NEAR(p.xDot, 0.5 + 2 * 0.02 * 2, 1e-15);
  EXPECT_NEAR(p.yDot, -0.1 + 2 * 0.03 * 2, 1e-15);
}

}  // namespace
}  // namespace ocultacoes
