// The local circumstances screen of one observer.

#include "dialogue/local_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/memory_console.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/texts.hpp"
#include "local/contact_solver.hpp"
#include "support/events.hpp"

namespace ocultacoes {
namespace {

using testing::bundledEvent;

std::string reportOf(const ElementSet& e, const ObserverSite& site) {
  MemoryConsole console("");
  runLocalCircumstances(console, e, site);
  return console.output();
}

std::string heading(const std::string& siteLine) {
  return "\f" + std::string(texts::kTitleLine) + "\n" + std::string(texts::kCreditLine) +
         "\n     Teste\n     Circunstancias para as Coordenadas\n" + siteLine + "\n";
}

int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

/// No number on the screen is a NaN or an infinity.
void expectOnlyFiniteNumbers(const std::string& screen) {
  for (const char* word : {"nan", "NaN", "NAN", "inf", "Inf", "INF"}) {
    EXPECT_EQ(screen.find(word), std::string::npos) << word << " in\n" << screen;
  }
}

/// A site that does not move on the plane (no rotation, fixed declination),
/// at 45 N, 0, 0 m on the meridian of the axis: xi = 0, eta = rho sin phi',
/// true altitude 45. The axis moves east at 0.5 radii per hour along
/// y = 0.7 and crosses xi = 0 at t = -2 x0.
ElementSet stillSiteEvent(double T0, double x0) {
  ElementSet e{};
  e.title = "Teste";
  e.T0 = T0;
  e.L0 = 0.27;
  e.x0 = x0;
  e.x1 = 0.5;
  e.y0 = 0.7;
  return e;
}

const ObserverSite kStillSite = siteFromGeodetic(45, 0, 0);

TEST(LocalScreen, OccultationPastMidnightIsNotWrapped) {
  // tmax = 0.5 and T0 = 24: the maximum at 24.5 h UT. Expected values
  // (python3, formulas written out): m = 0.013154028775500084, half chord
  // 0.27 sqrt(1 - m^2)/0.5 h, so UT 23:57:36.17 and 25:02:23.83; AP from
  // atan2(-u, -v) = 89.2463 and 270.7537 (q = 0 on the meridian, AV = AP);
  // apparent altitude 45 + 0.9748/60 = 45.0162; duration 1h 4m 47.66s.
  std::string expected = heading("     Lat  45.00000   Long    0.00000   Alt    0") +
                         "     Distancia angular minima=  0.0132 raios lunares\n"
                         "                     TT-TU1=  0.0 s\n"
                         "\n"
                         "Contato    TUC (h:m:s)     AP     AV      Alt \n"
                         "\n"
                         "Imersao     23:57:36.2   89.25   89.25   45.02   \n"
                         " Maximo     24:30: 0.0    0.00    0.00   45.02   \n"
                         "Emersao     25: 2:23.8  270.75  270.75   45.02   \n"
                         "\n"
                         "       Duracao da ocultacao = 1h  4m 47.7s\n";
  EXPECT_EQ(reportOf(stillSiteEvent(24, -0.25), kStillSite), expected);
}

TEST(LocalScreen, OccultationBeforeMidnightShowsNegativeHours) {
  // tmax = -0.25 and T0 = 0: the maximum at -0.25 h UT shows -1 h 45 min.
  std::string screen = reportOf(stillSiteEvent(0, 0.125), kStillSite);
  EXPECT_NE(screen.find("Imersao     -1:12:36.2   89.25   89.25   45.02   \n"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" Maximo     -1:45: 0.0    0.00    0.00   45.02   \n"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Emersao      0:17:23.8  270.75  270.75   45.02   \n"), std::string::npos)
      << screen;
}

TEST(LocalScreen, DistanceOfExactlyOneHasZeroDuration) {
  // L0 = eta - y0 exactly makes m = (-v a)/(L a) = 1 with no rounding.
  ElementSet e = stillSiteEvent(20, 0.1);
  e.L0 = evaluatePlane(e, kStillSite, 0).eta - e.y0;
  ASSERT_EQ(solveClosestApproach(e, kStillSite).state.m, 1);
  std::string screen = reportOf(e, kStillSite);
  EXPECT_NE(screen.find("     Distancia angular minima=  1.0000 raios lunares\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("       Duracao da ocultacao = 0h  0m  0.0s\n"), std::string::npos)
      << screen;
  // tmax = -0.2: all three contact lines show 19:48:00.0.
  EXPECT_EQ(countOf(screen, "19:48: 0.0"), 3) << screen;
}

TEST(LocalScreen, DistanceJustAboveOneIsNotAnOccultation) {
  ElementSet e = stillSiteEvent(20, 0.1);
  e.L0 = std::nextafter(evaluatePlane(e, kStillSite, 0).eta - e.y0, 0.0);
  ASSERT_GT(solveClosestApproach(e, kStillSite).state.m, 1);
  std::string expected = heading("     Lat  45.00000   Long    0.00000   Alt    0") +
                         "\n"
                         "     Ocultacao nao observavel desde o local\n"
                         "     Distancia angular minima em raios lunares =  1.0000\n"
                         "     Conjuncao ocorre as 19:48: 0.0 TUC\n"
                         "     Altura do astro =  45.02\n"
                         "     Conjuncao em AP =   0.00 e AV=   0.00\n";
  EXPECT_EQ(reportOf(e, kStillSite), expected);
}

/// A still site next to the equator, the axis at declination 10 and hour
/// angle mu0 degrees, far north of the site: the apparent altitude depends
/// on mu0 and the latitude alone, near 5 degrees at mu0 = 85.
ElementSet lowConjunction(double mu0) {
  ElementSet e{};
  e.title = "Teste";
  e.L0 = 0.27;
  e.x1 = 0.5;
  e.y0 = 2;
  e.d0 = 10;
  e.mu0 = mu0;
  return e;
}

TEST(LocalScreen, AnglesAtConjunctionOnlyAboveFiveDegrees) {
  auto altitudeAt = [](double mu0, double latitude) {
    return evaluatePlane(lowConjunction(mu0), siteFromGeodetic(latitude, 0, 0), 0).apparentAlt;
  };
  // The hour angle moves the altitude in steps of about 16 of its own
  // roundings; bisect it to the last value below 5 at latitude 0, then raise
  // the latitude in steps that move sin(phi) sin(d) by less than a rounding
  // of the sine of the altitude, until the altitude reaches 5.
  double lo = 80;  // altitude above 5
  double hi = 89;  // altitude below 5
  for (int k = 0; k < 200; ++k) {
    double mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) {
      break;
    }
    (altitudeAt(mid, 0) > 5 ? lo : hi) = mid;
  }
  ASSERT_LT(altitudeAt(hi, 0), 5);
  double exact = -1;
  double above = -1;
  for (int k = 1; k < 100000 && above < 0; ++k) {
    double latitude = k * 2e-15;
    double alt = altitudeAt(hi, latitude);
    if (alt == 5) {
      exact = latitude;
    } else if (alt > 5) {
      above = latitude;
    }
  }
  ASSERT_GE(exact, 0) << "no latitude gives an apparent altitude of exactly 5";
  ASSERT_GT(above, 0);

  std::string atFive = reportOf(lowConjunction(hi), siteFromGeodetic(exact, 0, 0));
  EXPECT_NE(atFive.find("     Altura do astro =   5.00\n"), std::string::npos) << atFive;
  EXPECT_EQ(atFive.find("Conjuncao em AP"), std::string::npos) << atFive;

  std::string aboveFive = reportOf(lowConjunction(hi), siteFromGeodetic(above, 0, 0));
  EXPECT_NE(aboveFive.find("     Altura do astro =   5.00\n"), std::string::npos) << aboveFive;
  EXPECT_NE(aboveFive.find("     Conjuncao em AP = "), std::string::npos) << aboveFive;
}

TEST(LocalScreen, BodyBelowTheHorizonShowsItsNegativeAltitude) {
  std::string screen = reportOf(lowConjunction(100), siteFromGeodetic(0, 0, 0));
  // h = asin(cos 10 cos 100) = -9.85, R = -4.5 arcminutes (python3).
  EXPECT_NE(screen.find("     Altura do astro =  -9.92\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Conjuncao em AP"), std::string::npos) << screen;
}

TEST(LocalScreen, ZeroShadowRadiusSaysTheDistanceIsUndefined) {
  ElementSet e = bundledEvent("ELN26JAN");
  e.L0 = 0;
  std::string screen = reportOf(e, siteFromGeodetic(-15.7939, 47.8828, 1172));
  EXPECT_EQ(countOf(screen, "Sem solucao"), 1) << screen;
  EXPECT_NE(screen.find(std::string(texts::kDistanceUndefined) + "\n"), std::string::npos);
  expectOnlyFiniteNumbers(screen);
}

TEST(LocalScreen, AxisAtRestWithARotatingSite) {
  // x1 = y1 = 0: only the site moves; the report is made of numbers.
  ElementSet e = bundledEvent("ELN26JAN");
  e.x1 = 0;
  e.y1 = 0;
  std::string screen = reportOf(e, siteFromGeodetic(-15.7939, 47.8828, 1172));
  EXPECT_EQ(countOf(screen, "Sem solucao"), 0) << screen;
  EXPECT_NE(screen.find("Distancia angular minima"), std::string::npos) << screen;
  expectOnlyFiniteNumbers(screen);
}

TEST(LocalScreen, NoRelativeMotionHasNoMaximum) {
  ElementSet e = stillSiteEvent(0, 0.1);
  e.x1 = 0;
  std::string screen = reportOf(e, kStillSite);
  EXPECT_EQ(screen, heading("     Lat  45.00000   Long    0.00000   Alt    0") +
                        std::string(texts::kMaximumNotFound) + "\n");
}

TEST(LocalScreen, MaximumThatDoesNotConvergeShowsOneLine) {
  // x = (t - 0.3)^2 + 1 with the site at xi = 0: the closest-approach step
  // -u/a never drops below 1 hour in magnitude.
  ElementSet e = stillSiteEvent(0, 1.09);
  e.x1 = -0.6;
  e.x2 = 1;
  std::string screen = reportOf(e, kStillSite);
  EXPECT_EQ(screen, heading("     Lat  45.00000   Long    0.00000   Alt    0") +
                        "     Sem solucao: o calculo do maximo nao converge desde o local\n");
}

TEST(LocalScreen, GrazingSiteThatTheIterationCannotSettleStillGetsItsContacts) {
  // About a millimetre inside the southern limit of ANT27FEB at longitude
  // -75: m at the maximum is -0.9999999997, and the fixed-point iteration
  // swings between the outside of the shadow (half-chord 0) and a
  // half-chord step from near the maximum. The contacts come from the
  // bracketing fallback: instants on either side of the maximum where the
  // site stands on the shadow's edge.
  ElementSet e = bundledEvent("ANT27FEB");
  ObserverSite site = siteFromGeodetic(-51.9225504717, -75, 0);
  LocalCircumstances c = computeLocalCircumstances(e, site);
  ASSERT_EQ(c.outcome, LocalOutcome::Occulted);
  EXPECT_LT(c.immersion.t, c.maximum.t);
  EXPECT_GT(c.emersion.t, c.maximum.t);
  // The whole chord, 2 L sqrt(1 - m^2)/n, is below a second.
  EXPECT_LT(c.durationHours, 1.0 / 3600);
  for (double t : {c.immersion.t, c.emersion.t}) {
    PlaneState p = evaluatePlane(e, site, t);
    EXPECT_NEAR(std::sqrt(p.u * p.u + p.v * p.v), p.L, 1e-9) << "t = " << t;
  }

  std::string screen = reportOf(e, site);
  EXPECT_NE(screen.find("     Distancia angular minima= -1.0000 raios lunares\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(countOf(screen, "Sem solucao"), 0) << screen;
  EXPECT_NE(screen.find("Contato    TUC (h:m:s)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("       Duracao da ocultacao = 0h  0m  0."), std::string::npos) << screen;
  expectOnlyFiniteNumbers(screen);
}

/// A hand-built record of an occultation whose computation met an instant
/// with no altitude at `stop`: the screen shows what had been reached, then
/// the program stops with the line of the altitude stop.
LocalCircumstances stoppedAt(AltitudeStop stop) {
  LocalInstant immersion{-0.5, 23.5, 80, 81, 30, 29.97};
  LocalInstant maximum{0, 24, 0, 1, 31, 30.97};
  return {LocalOutcome::AltitudeUndefined, stop, 0.25, immersion, maximum, {}, 1};
}

TEST(LocalScreen, AltitudeStopShowsWhatWasReachedThenStops) {
  const std::string distance =
      "     Distancia angular minima=  0.2500 raios lunares\n"
      "                     TT-TU1=  0.0 s\n"
      "\n";
  const std::string table =
      "Contato    TUC (h:m:s)     AP     AV      Alt \n"
      "\n";
  const struct {
    AltitudeStop stop;
    std::string shown;
  } cases[] = {
      {AltitudeStop::AtMaximum, ""},
      {AltitudeStop::AtContacts, distance},
      {AltitudeStop::AtImmersion, distance + table},
      {AltitudeStop::AtEmersion, distance + table +
                                     "Imersao     23:30: 0.0   80.00   81.00   30.00   \n"
                                     " Maximo     24: 0: 0.0    0.00    1.00   31.00   \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stop));
    MemoryConsole console("");
    ElementSet e = stillSiteEvent(24, 0);
    try {
      writeLocalReport(console, e, stoppedAt(c.stop));
      ADD_FAILURE() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitCode, 0);
      ASSERT_EQ(stop.lines.size(), 1U);
      EXPECT_EQ(stop.lines[0], texts::kNoOccultationHere);
    }
    EXPECT_EQ(console.output(), c.shown);
  }
}

}  // namespace
}  // namespace ocultacoes
