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

// The events of stars from São Paulo on a day of 2027 (1 March), each with
// its prediction.
std::vector<OccultationEvent> eventsOf(const std::vector<ephemeris::StarRecord>& stars,
                                       int month = 3, int day = 1) {
  std::vector<companion::GeoSite> sites{{"São Paulo", -23.55, -46.63, 760}};
  SearchRequest request{stars, sites, companion::julianDay({2027, month, day}),
                        companion::julianDay({2027, month, day}) + 1};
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
  EXPECT_TRUE(plain[0].prediction.companions.empty());
  const double paD = plain[0].immersion.positionAngle, paR = plain[0].emersion.positionAngle;
  const double vD = plain[0].prediction.immersion.normalSpeed;
  const double vR = plain[0].prediction.emersion.normalSpeed;
  const double rho = 3;
  for (double theta : {paD, paD + 45, paD + 90, paD - 90, paD + 180, paR, paR + 90, 10.0}) {
    star.wdsRhoArcsec = rho;
    star.wdsThetaDeg = std::fmod(theta + 360, 360);
    std::vector<OccultationEvent> events = eventsOf({star});
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].prediction.companions.size(), 1u);
    const CompanionContacts& k = events[0].prediction.companions[0];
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

// A star's catalogue place (J2000.0) carried to a Julian year by its
// proper motion, on the tangent plane.
ephemeris::StarRecord movedTo(ephemeris::StarRecord star, double year) {
  double years = year - 2000;
  star.raDeg += star.pmRaMasPerYear * years / 3.6e6 / std::cos(star.decDeg * kRad);
  star.decDeg += star.pmDecMasPerYear * years / 3.6e6;
  return star;
}

// HIP 84888 A and B, the catalogue's two components 5.3" apart: one event
// from São Paulo, A's, with B as its companion, its magnitude the
// catalogue's and its steps those of the two places: rho cos(theta - PA) /
// v_n, rho and theta measured between the two places of the date.
TEST(Companion, TheCataloguesTwoComponentsAreOneEvent) {
  const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
  const ephemeris::StarRecord* a = catalogue.find("HIP 84888 A");
  const ephemeris::StarRecord* b = catalogue.find("HIP 84888 B");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  std::vector<OccultationEvent> events = eventsOf({*a, *b});
  ASSERT_EQ(events.size(), 1u);
  const OccultationEvent& e = events[0];
  EXPECT_EQ(e.prediction.component, "A");
  EXPECT_EQ(e.prediction.otherComponent, "B");
  ASSERT_EQ(e.prediction.companions.size(), 1u);
  const CompanionContacts& k = e.prediction.companions[0];
  ASSERT_TRUE(k.occulted);
  EXPECT_EQ(k.component, "B");
  EXPECT_EQ(k.magnitude, b->magnitude);

  double rho = 0, theta = 0;
  separationAndAngle(movedTo(*a, 2027.16), movedTo(*b, 2027.16), rho, theta);
  EXPECT_NEAR(rho, 5.3, 0.1);  // the WDS measure: 5.4", 91 degrees in 2015
  EXPECT_NEAR(theta, 91, 1.5);
  const double paD = e.immersion.positionAngle, paR = e.emersion.positionAngle;
  EXPECT_NEAR(k.immersionStepSeconds,
              rho * std::cos((theta - paD) * kRad) / e.prediction.immersion.normalSpeed, 0.05);
  EXPECT_NEAR(k.emersionStepSeconds,
              -rho * std::cos((theta - paR) * kRad) / e.prediction.emersion.normalSpeed, 0.05);

  // B's contacts are those of B searched alone.
  std::vector<OccultationEvent> alone = eventsOf({*b});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_NEAR((k.immersionJdUt - alone[0].immersion.julianDayUt) * 86400, 0, 0.01);
  EXPECT_NEAR((k.emersionJdUt - alone[0].emersion.julianDayUt) * 86400, 0, 0.01);

  // B fainter than the list's limit is still A's companion; listed first,
  // B does not change the event.
  std::vector<companion::GeoSite> sites{{"São Paulo", -23.55, -46.63, 760}};
  std::vector<ephemeris::StarRecord> onlyA{*a}, leftOut{*b};
  SearchRequest request{onlyA, sites, companion::julianDay({2027, 3, 1}),
                        companion::julianDay({2027, 3, 2})};
  request.components = leftOut;
  ephemeris::Ephemeris eph;
  std::vector<OccultationEvent> limited;
  searchOccultations(
      eph, request, [&](OccultationEvent&& ev) { limited.push_back(std::move(ev)); }, {},
      [](const OccultationEvent&) { return true; });
  ASSERT_EQ(limited.size(), 1u);
  ASSERT_EQ(limited[0].prediction.companions.size(), 1u);
  EXPECT_EQ(limited[0].prediction.companions[0].immersionJdUt, k.immersionJdUt);
  std::vector<OccultationEvent> reversed = eventsOf({*b, *a});
  ASSERT_EQ(reversed.size(), 1u);
  EXPECT_EQ(reversed[0].prediction.component, "A");
  EXPECT_EQ(reversed[0].immersion.julianDayUt, e.immersion.julianDayUt);
}

// The step of a companion offset by (rho, theta) from a star whose contact
// is at position angle `pa`, the limb a circle of radius `moonArcsec`, the
// path a straight line at `speed` arcseconds per second meeting the limb
// `contactDeg` from its normal, along `along` (+1 or -1: which way along
// the limb it runs) — entering at the immersion, leaving at the emersion.
// The nearer root of |P + o + v t| = R, seconds.
double stepOnACircle(double rho, double theta, double pa, double contactDeg, double speed,
                     double moonArcsec, bool immersion, double along) {
  const double n[2] = {std::sin(pa * kRad), std::cos(pa * kRad)};  // east, north
  const double t[2] = {n[1], -n[0]};
  const double inward = immersion ? -1 : 1;
  const double c = std::cos(contactDeg * kRad), s = std::sin(contactDeg * kRad);
  const double d[2] = {inward * c * n[0] + along * s * t[0], inward * c * n[1] + along * s * t[1]};
  const double p[2] = {moonArcsec * n[0] + rho * std::sin(theta * kRad),
                       moonArcsec * n[1] + rho * std::cos(theta * kRad)};
  const double b = 2 * speed * (d[0] * p[0] + d[1] * p[1]);
  const double q = p[0] * p[0] + p[1] * p[1] - moonArcsec * moonArcsec;
  const double root = std::sqrt(b * b - 4 * speed * speed * q);
  const double t1 = (-b + root) / (2 * speed * speed), t2 = (-b - root) / (2 * speed * speed);
  return std::fabs(t1) < std::fabs(t2) ? t1 : t2;
}

// HIP 53165 A and B (1.5" apart) from São Paulo on 2027-01-25 meet the limb
// 84 degrees from its normal: the first-order rule is a second off (the
// normal turns between the two contact points), the circle and a straight
// path give the solved steps. The Moon's radius from the chord the path
// cuts in the event's duration, the path's way along the limb from the
// chord's direction.
TEST(Companion, AnObliqueContactsStepIsThatOfTheLimbsCircle) {
  const ephemeris::StarCatalogue& catalogue = ephemeris::StarCatalogue::builtIn();
  const ephemeris::StarRecord* a = catalogue.find("HIP 53165 A");
  const ephemeris::StarRecord* b = catalogue.find("HIP 53165 B");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  std::vector<OccultationEvent> events = eventsOf({*a, *b}, 1, 25);
  ASSERT_EQ(events.size(), 1u);
  const OccultationEvent& e = events[0];
  ASSERT_EQ(e.prediction.companions.size(), 1u);
  const CompanionContacts& k = e.prediction.companions[0];
  ASSERT_TRUE(k.occulted);
  double rho = 0, theta = 0;
  separationAndAngle(movedTo(*a, 2027.07), movedTo(*b, 2027.07), rho, theta);
  const ContactPrediction& d = e.prediction.immersion;
  const ContactPrediction& r = e.prediction.emersion;
  ASSERT_GT(d.contactAngle, 80);
  const double vD = d.normalSpeed / std::cos(d.contactAngle * kRad);
  const double vR = r.normalSpeed / std::cos(r.contactAngle * kRad);
  const double paD = e.immersion.positionAngle, paR = e.emersion.positionAngle;
  const double halfArc = std::fabs(std::remainder(paR - paD, 360)) / 2 * kRad;
  const double moon = (vD + vR) / 2 * e.durationSeconds / (2 * std::sin(halfArc));
  // The chord from the immersion's point to the emersion's, and the way
  // along the limb at each end that goes with it.
  const double chord[2] = {std::sin(paR * kRad) - std::sin(paD * kRad),
                           std::cos(paR * kRad) - std::cos(paD * kRad)};
  auto along = [&](double pa) {
    return chord[0] * std::cos(pa * kRad) - chord[1] * std::sin(pa * kRad) > 0 ? 1.0 : -1.0;
  };
  const double firstOrder = rho * std::cos((theta - paD) * kRad) / d.normalSpeed;
  EXPECT_GT(std::fabs(k.immersionStepSeconds - firstOrder), 0.5);
  EXPECT_NEAR(k.immersionStepSeconds,
              stepOnACircle(rho, theta, paD, d.contactAngle, vD, moon, true, along(paD)), 0.05);
  EXPECT_NEAR(k.emersionStepSeconds,
              stepOnACircle(rho, theta, paR, r.contactAngle, vR, moon, false, along(paR)), 0.05);
}

// The notes line says what the catalogue knows: spectrum and colour, the
// pair and its measure, the variable's range.
TEST(Companion, TheNotesLineGivesThePairTheSpectrumAndTheRange) {
  const ephemeris::StarRecord* a = ephemeris::StarCatalogue::builtIn().find("HIP 84888");
  ASSERT_TRUE(a != nullptr);
  std::vector<OccultationEvent> events = eventsOf({*a});
  ASSERT_EQ(events.size(), 1u);
  std::string notes;
  for (const std::string& n : eventNotes(events[0], false)) notes += n + "; ";
  EXPECT_NE(notes.find("espectro F7/8IV+F/G, B−V 0.41; "), std::string::npos) << notes;
  EXPECT_NE(notes.find("dupla WDS 17209-2721 (β 127): ρ 5.4″, θ 91°, 2015; "), std::string::npos)
      << notes;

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
  // The real limb of a graze's two contacts: one note while it fits a
  // line of the table, two (D and R, the line may break between them)
  // when it would not.
  OccultationEvent graze{};
  graze.prediction.immersion.limb = LimbCorrection{-460, -0.23, 11.4, true, false};
  graze.prediction.emersion.limb = LimbCorrection{1240, 0.63, 30.3, true, false};
  EXPECT_EQ(eventNotes(graze, false),
            std::vector<std::string>{"limbo real: D -0,46 km -0,23″ +11,4 s mal condicionada, "
                                     "R +1,24 km +0,63″ +30,3 s mal condicionada"});
  graze.prediction.immersion.limb = LimbCorrection{3860, 1.99, -129.6, true, false};
  graze.prediction.emersion.limb = LimbCorrection{870, 0.45, 29.2, true, false};
  EXPECT_EQ(eventNotes(graze, false),
            (std::vector<std::string>{"limbo real: D +3,86 km +1,99″ -129,6 s mal condicionada",
                                      "R +0,87 km +0,45″ +29,2 s mal condicionada"}));

  OccultationEvent step{};
  step.prediction.companions = {
      CompanionContacts{true, 2461465.5, 2461465.55, 0.02, -1.5, std::nullopt}};
  EXPECT_EQ(eventNotes(step, false),
            (std::vector<std::string>{
                "companheira (V desconhecida): D 00:00:00.0, Δt +0.02 s: degrau não resolvido",
                "R 01:12:00.0, Δt -1.50 s"}));
}

}  // namespace
}  // namespace ocultacoes::eventos
