// A double star's companion as the search predicts it: its place on the
// sky, and its contacts against the first-order rule that a star offset by
// rho along theta meets the limb rho cos(theta - PA) / v_n later.

#include "eventos/companion_contacts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "companion/iso_time.hpp"
#include "ephemeris/star_catalogue.hpp"
#include "eventos/event_writers.hpp"
#include "eventos/occultation_search.hpp"

namespace ocultacoes::eventos {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180;

// Separation (arcsec) and position angle (degrees) of b from a, by the
// haversine formula and the four-parts formula.
void separationAndAngle(const ephemeris::StarRecord& a, const ephemeris::StarRecord& b,
                        double& arcsec, double& angleDeg) {
  double d1 = a.decDeg * kRad, d2 = b.decDeg * kRad, da = (b.raDeg - a.raDeg) * kRad;
  double h = std::pow(std::sin((d2 - d1) / 2), 2) +
             std::cos(d1) * std::cos(d2) * std::pow(std::sin(da / 2), 2);
  arcsec = 2 * std::asin(std::sqrt(h)) / kRad * 3600;
  angleDeg =
      std::atan2(std::sin(da), std::cos(d1) * std::tan(d2) - std::sin(d1) * std::cos(da)) / kRad;
  if (angleDeg < 0) angleDeg += 360;
}

TEST(Companion, StandsAtTheMeasuredSeparationAndAngle) {
  ephemeris::StarRecord primary;
  primary.raDeg = 257.06;
  primary.decDeg = -27.35;
  primary.pmRaMasPerYear = 12;
  primary.parallaxMas = 5;
  for (double theta : {0.0, 91.0, 180.0, 271.5}) {
    for (double rho : {0.5, 5.4, 60.0}) {
      primary.wdsThetaDeg = theta;
      primary.wdsRhoArcsec = rho;
      ephemeris::StarRecord c = companionStar(primary);
      double arcsec = 0, angle = 0;
      separationAndAngle(primary, c, arcsec, angle);
      EXPECT_NEAR(arcsec, rho, 1e-6 * rho) << theta << " " << rho;
      EXPECT_NEAR(std::remainder(angle - theta, 360), 0, 1e-5) << theta << " " << rho;
      EXPECT_EQ(c.pmRaMasPerYear, 12);
      EXPECT_EQ(c.parallaxMas, 5);
    }
  }
  primary.wdsRhoArcsec = 61;
  EXPECT_FALSE(hasNearCompanion(primary));
  primary.wdsRhoArcsec = 0;
  EXPECT_FALSE(hasNearCompanion(primary));
}

// The events of stars from São Paulo on 2027-03-01, each with its prediction.
std::vector<OccultationEvent> eventsOf(const std::vector<ephemeris::StarRecord>& stars) {
  std::vector<companion::GeoSite> sites{{"São Paulo", -23.55, -46.63, 760}};
  SearchRequest request{stars, sites, companion::julianDay({2027, 3, 1}),
                        companion::julianDay({2027, 3, 2})};
  ephemeris::Ephemeris eph;
  std::vector<OccultationEvent> events;
  searchOccultations(
      eph, request, [&](OccultationEvent&& e) { events.push_back(std::move(e)); }, {},
      [](const OccultationEvent&) { return true; });
  return events;
}

// HIP 84903 (V 7.3, no pair of its own) given a companion 3" away at
// several angles: the solved steps against rho cos(theta - PA) / v_n, later
// at the disappearance, earlier at the reappearance for a companion further
// out along the contact's normal.
TEST(Companion, StepsFollowTheSeparationAlongTheLimbNormal) {
  const ephemeris::StarRecord* found = ephemeris::StarCatalogue::builtIn().find("HIP 84903");
  ASSERT_NE(found, nullptr);
  ephemeris::StarRecord star = *found;
  ASSERT_FALSE(hasNearCompanion(star));
  std::vector<OccultationEvent> plain = eventsOf({star});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_FALSE(plain[0].prediction.companion.has_value());
  const double paD = plain[0].immersion.positionAngle, paR = plain[0].emersion.positionAngle;
  const double vD = plain[0].prediction.immersion.normalSpeed;
  const double vR = plain[0].prediction.emersion.normalSpeed;
  const double rho = 3;
  for (double theta : {paD, paD + 45, paD + 90, paD - 90, paD + 180, paR, paR + 90, 10.0}) {
    star.wdsRhoArcsec = rho;
    star.wdsThetaDeg = std::fmod(theta + 360, 360);
    std::vector<OccultationEvent> events = eventsOf({star});
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0].prediction.companion.has_value());
    const CompanionContacts& k = *events[0].prediction.companion;
    ASSERT_TRUE(k.occulted);
    SCOPED_TRACE(theta);
    EXPECT_NEAR(k.immersionStepSeconds, rho * std::cos((theta - paD) * kRad) / vD, 0.05);
    EXPECT_NEAR(k.emersionStepSeconds, -rho * std::cos((theta - paR) * kRad) / vR, 0.05);
    // The primary's own contacts do not move.
    EXPECT_EQ(events[0].immersion.julianDayUt, plain[0].immersion.julianDayUt);
    if (std::fabs(std::remainder(theta - paD, 180)) == 90) {
      EXPECT_LT(std::fabs(k.immersionStepSeconds), 0.05);
    }
  }
}

// The notes line says what the catalogue knows: spectrum and colour, the
// pair and its measure, a pair the catalogue lists as two stars, the
// variable's range.
TEST(Companion, TheNotesLineGivesThePairTheSpectrumAndTheRange) {
  const ephemeris::StarRecord* a = ephemeris::StarCatalogue::builtIn().find("HIP 84888");
  const ephemeris::StarRecord* b = ephemeris::StarCatalogue::builtIn().find("HIP 84888 B");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  std::vector<OccultationEvent> events = eventsOf({*a, *b});
  ASSERT_EQ(events.size(), 2u);
  std::string notes;
  for (const std::string& n : eventNotes(events[0], false)) notes += n + "; ";
  EXPECT_NE(notes.find("espectro F7/8IV+F/G, B−V 0.41; "), std::string::npos) << notes;
  EXPECT_NE(notes.find("dupla WDS 17209-2721 (β 127): ρ 5.4″, θ 91°, 2015; "), std::string::npos)
      << notes;
  EXPECT_NE(notes.find("par com a componente B, listada à parte; "), std::string::npos) << notes;
  EXPECT_FALSE(events[0].prediction.companion.has_value());  // B is an event of its own

  OccultationEvent mira{};
  mira.prediction.variableType = "M";
  mira.prediction.variableMaxMag = 5.8;
  mira.prediction.variableMinMag = 15.2;
  EXPECT_EQ(eventNotes(mira, false), std::vector<std::string>{"variável Mira 5.8–15.2"});
  mira.prediction.variableType = "EA";
  mira.prediction.variableMinIsLimit = true;
  EXPECT_EQ(eventNotes(mira, false), std::vector<std::string>{"variável EA 5.8–<15.2"});
  mira.prediction.variableMaxMag.reset();
  EXPECT_EQ(eventNotes(mira, false), std::vector<std::string>{"variável (EA)"});
  OccultationEvent step{};
  step.prediction.companion =
      CompanionContacts{true, 2461465.5, 2461465.55, 0.02, -1.5, std::nullopt};
  EXPECT_EQ(eventNotes(step, false),
            (std::vector<std::string>{
                "companheira (V desconhecida): D 00:00:00.0, Δt +0.02 s: degrau não resolvido",
                "R 01:12:00.0, Δt -1.50 s"}));
}

}  // namespace
}  // namespace ocultacoes::eventos
