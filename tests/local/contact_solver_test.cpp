// The instant of closest approach and the contact instants of one site.

#include "local/contact_solver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "support/events.hpp"

namespace ocultacoes {
namespace {

using testing::bundledEvent;

/// The closest approach, when it is solved.
std::optional<ClosestApproach> closest(const ElementSet& e, const ObserverSite& site) {
  ClosestApproach max = solveClosestApproach(e, site);
  if (max.status != SolveStatus::Solved) {
    return std::nullopt;
  }
  return max;
}

/// The contact of index 1 (immersion) or 3 (emersion) from the state at
/// tmax, when it is solved, and the evaluations it took.
std::optional<double> contactAt(const ElementSet& e, const ObserverSite& site, double tmax,
                                int index, int* passes = nullptr) {
  ContactSolution contact = solveContact(e, site, evaluatePlane(e, site, tmax),
                                         index == 3 ? Contact::Emersion : Contact::Immersion);
  if (passes != nullptr) {
    *passes = contact.passes;
  }
  if (contact.status != SolveStatus::Solved) {
    return std::nullopt;
  }
  return contact.t;
}

/// A site that does not move on the plane (no rotation, fixed declination),
/// at 45 N on the meridian of the axis: xi = 0, eta = rho sin phi', h = 45.
/// The axis moves east at 0.5 radii per hour along y = y0, so a = 0.5 and
/// b = 0 at every instant.
struct StillSite {
  ObserverSite site = siteFromGeodetic(45, 0, 0);
  ElementSet elements{};
  StillSite(double x0, double y0, double L0) {
    elements.title = "Teste";
    elements.L0 = L0;
    elements.x0 = x0;
    elements.x1 = 0.5;
    elements.y0 = y0;
  }
  double eta() const { return evaluatePlane(elements, site, 0).eta; }
};

TEST(SolveClosestApproach, BundledEventConvergesOnAnEvaluatedInstant) {
  ElementSet e = bundledEvent("ELN26JAN");
  ObserverSite site = siteFromGeodetic(-15.7939, 47.8828, 1172);
  std::optional<ClosestApproach> max = closest(e, site);
  ASSERT_TRUE(max.has_value());
  EXPECT_GE(max->passes, 2);
  EXPECT_EQ(max->state.t, max->tmax);
  PlaneState again = evaluatePlane(e, site, max->tmax);
  EXPECT_EQ(std::memcmp(&again, &max->state, sizeof again), 0);
  const PlaneState& p = max->state;
  EXPECT_LT(std::fabs((p.a * p.u + p.b * p.v) / p.nSquared), 1e-9);
}

TEST(SolveContact, BundledEventContactsLieOnTheShadowEdge) {
  ElementSet e = bundledEvent("ELN26JAN");
  ObserverSite site = siteFromGeodetic(-15.7939, 47.8828, 1172);
  std::optional<ClosestApproach> max = closest(e, site);
  ASSERT_TRUE(max.has_value());
  ASSERT_LE(std::fabs(max->state.m), 1);
  for (int index : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << "index " << index);
    int passes = 0;
    std::optional<double> contact = contactAt(e, site, max->tmax, index, &passes);
    ASSERT_TRUE(contact.has_value());
    EXPECT_GE(passes, 2);
    if (index == 1) {
      EXPECT_LT(*contact, max->tmax);
    } else {
      EXPECT_GT(*contact, max->tmax);
    }
    // At a contact the site lies one shadow radius from the axis; 1e-8 h of
    // motion at 0.6 radii per hour is well below 1e-7 radii.
    PlaneState p = evaluatePlane(e, site, *contact);
    EXPECT_NEAR(std::hypot(p.u, p.v), p.L, 1e-7);
    // Restarting from the same tmax gives the same instant.
    EXPECT_EQ(contactAt(e, site, max->tmax, index), contact);
  }
}

TEST(SolveContact, CentralSiteStartsHalfTheChordAway) {
  // m = 0 at tmax on a straight path: the contacts are tmax -+ L/n.
  StillSite still(0.1, 0, 0.27);
  still.elements.y0 = still.eta();
  std::optional<ClosestApproach> max = closest(still.elements, still.site);
  ASSERT_TRUE(max.has_value());
  EXPECT_EQ(max->state.m, 0);
  EXPECT_NEAR(max->tmax, -0.2, 1e-15);
  double halfChord = 0.27 / 0.5;
  EXPECT_NEAR(*contactAt(still.elements, still.site, max->tmax, 1), max->tmax - halfChord, 1e-12);
  EXPECT_NEAR(*contactAt(still.elements, still.site, max->tmax, 3), max->tmax + halfChord, 1e-12);
}

TEST(SolveContact, DistanceOfExactlyOneGivesOneInstant) {
  // L0 = eta - y0 exactly makes m = (-v a)/(L a) = 1 with no rounding.
  StillSite still(0.1, 0.3, 0);
  still.elements.L0 = still.eta() - 0.3;
  std::optional<ClosestApproach> max = closest(still.elements, still.site);
  ASSERT_TRUE(max.has_value());
  ASSERT_EQ(max->state.m, 1);
  std::optional<double> immersion = contactAt(still.elements, still.site, max->tmax, 1);
  std::optional<double> emersion = contactAt(still.elements, still.site, max->tmax, 3);
  ASSERT_TRUE(immersion && emersion);
  EXPECT_EQ(*immersion, *emersion);
  EXPECT_NEAR(*immersion, max->tmax, 1e-9);
}

/// The contact iteration written out from its definition, reporting the
/// first pass after the one at tmax in which 1 - m^2 is negative (0: none).
int firstPassBeyondTheEdge(const ElementSet& e, const ObserverSite& site, double tmax, int index) {
  double s = index == 3 ? 1 : -1;
  PlaneState p = evaluatePlane(e, site, tmax);
  double t = tmax + s * p.L * std::sqrt(1 - p.m * p.m) / p.n;
  for (int pass = 1; pass <= 100; ++pass) {
    p = evaluatePlane(e, site, t);
    double c = 1 - p.m * p.m;
    if (c < 0) {
      return pass;
    }
    double tau = -(p.a * p.u + p.b * p.v) / p.nSquared + s * p.L * std::sqrt(c) / p.n;
    if (std::fabs(tau) < 1e-8) {
      return 0;
    }
    t = t + tau;
  }
  return 0;
}

/// An observer at sea level about a millimetre inside the southern limit
/// of a bundled event (ANT27FEB, longitude -75, apparent altitude 12
/// degrees): m at the maximum is -0.9999999997, and the relative path curves
/// so that m passes beyond -1 in a later pass of the emersion iteration.
ObserverSite grazingSite() {
  return siteFromGeodetic(-51.9225504717, -75, 0);
}

TEST(SolveContact, GrazingPassBeyondTheEdgeGivesNoNaN) {
  ElementSet e = bundledEvent("ANT27FEB");
  ObserverSite site = grazingSite();
  std::optional<ClosestApproach> max = closest(e, site);
  ASSERT_TRUE(max.has_value());
  ASSERT_LE(std::fabs(max->state.m), 1);
  ASSERT_GT(firstPassBeyondTheEdge(e, site, max->tmax, 3), 0);
  for (int index : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << "index " << index);
    std::optional<double> contact = contactAt(e, site, max->tmax, index);
    if (contact) {
      ASSERT_TRUE(std::isfinite(*contact));
      PlaneState p = evaluatePlane(e, site, *contact);
      EXPECT_NEAR(std::hypot(p.u, p.v), p.L, 1e-7);
    }
  }
}

TEST(SolveClosestApproach, NoRelativeMotionHasNoMaximum) {
  // Axis at rest and a site that does not move: n = 0.
  StillSite still(0.1, 0.3, 0.27);
  still.elements.x1 = 0;
  EXPECT_FALSE(closest(still.elements, still.site).has_value());
}

TEST(SolveClosestApproach, StepThatNeverShrinksEndsWithoutAMaximum) {
  // x = (t - 0.3)^2 + 1 with the site at xi = 0: the step -u/a never drops
  // below 1 hour in magnitude.
  StillSite still(1.09, 0.7, 0.27);
  still.elements.x1 = -0.6;
  still.elements.x2 = 1;
  EXPECT_FALSE(closest(still.elements, still.site).has_value());
}

/// x = (t - 0.3)^2 + 0.4, y = 0.1, for a still site at the equator with
/// H = 30 degrees (xi = 0.5, eta = 0): the axis runs west past the site,
/// turns at x = 0.4 inside the shadow and comes back, so both contacts are
/// where x = xi + sqrt(L^2 - y^2), on either side of the turn.
ElementSet turningAxis() {
  ElementSet e{};
  e.title = "Teste";
  e.L0 = 0.27;
  e.x0 = 0.49;
  e.x1 = -0.6;
  e.x2 = 1;
  e.y0 = 0.1;
  e.mu0 = 30;
  return e;
}

TEST(SolveContact, AxisThatTurnsBackLeavesOnTheSameSide) {
  ElementSet e = turningAxis();
  ObserverSite site = siteFromGeodetic(0, 0, 0);
  std::optional<ClosestApproach> max = closest(e, site);
  ASSERT_TRUE(max.has_value());
  // The axis crosses xi = 0.5 on its way in: (t - 0.3)^2 = 0.1.
  EXPECT_NEAR(max->tmax, 0.3 - std::sqrt(0.1), 1e-9);
  double offset = std::sqrt(0.1 + std::sqrt(0.27 * 0.27 - 0.1 * 0.1));
  EXPECT_NEAR(*contactAt(e, site, max->tmax, 1), 0.3 - offset, 1e-9);
  EXPECT_NEAR(*contactAt(e, site, max->tmax, 3), 0.3 + offset, 1e-9);
}

}  // namespace
}  // namespace ocultacoes
