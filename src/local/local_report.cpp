/*
 * Prints the local circumstances of one site to the console as a dialogue screen. After the
 * headings and the coordinates, the distance m at closest approach decides between a table of the
 * two contacts and the maximum, and a shorter account of the conjunction. An undefined site or
 * distance ends the report with a message. Times stay in hours from T0 until they are printed,
 * when they become UT and are split into hours, minutes and seconds.
 */
#include "local/local_report.hpp"

#include <cmath>
#include <optional>

#include "dialogue/console.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/texts.hpp"
#include "geometry/limb_angles.hpp"
#include "geometry/plane_state.hpp"
#include "local/contact_solver.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes {
namespace {

/// Apparent altitude above which the conjunction's angles are shown, degrees.
constexpr double kAnglesMinAltitude = 5;

/// The UT of an instant t (hours from T0, TT), hours, never reduced to 0..24.
double universalTime(double t, double T0, double deltaT) {
  // deltaT is in seconds, the rest in hours: T0 = 22, t = 0.5 and deltaT = 72 give 22.5 - 0.02 =
  // 22.48.
  return (T0 + t) - deltaT / 3600;
}

double universalTime(double t, const ElementSet& e) {
  return universalTime(t, e.T0, e.deltaT);
}

// Expects |m| <= 1 at the maximum, which the caller has checked. The distance and deltaT lines are
// printed before the contacts are sought, so they also stand above a message that the contacts or
// times failed.
void writeOccultation(Console& console, const ElementSet& e, const ObserverSite& site,
                      const ClosestApproach& max) {
  console.writeLine(formatTemplate(texts::kMinDistanceOcculted, {max.state.m}));
  console.writeLine(formatTemplate(texts::kDeltaTLine, {e.deltaT}));
  console.writeLine("");

  // Slots 1, 2 and 3 hold immersion, maximum and emersion, the same numbers that printContactLine
  // takes as its index.
  ContactTimes times{};
  std::optional<double> immersion = solveContact(e, site, max.state, 1);
  std::optional<double> emersion = immersion ? solveContact(e, site, max.state, 3) : std::nullopt;
  if (!immersion || !emersion) {
    console.writeLine(texts::kContactsNotFound);
    return;
  }
  times.at[1] = *immersion;
  times.at[2] = max.tmax;
  times.at[3] = *emersion;
  // The duration and all three UTs are tested before the table heading is written, so the table is
  // not begun and then broken off at a bad time.
  bool finiteTimes = std::isfinite(times.at[3] - times.at[1]);
  for (int i = 1; i <= 3; ++i) {
    finiteTimes = finiteTimes && std::isfinite(universalTime(times.at[i], e));
  }
  if (!finiteTimes) {
    console.writeLine(texts::kTimeUndefined);
    return;
  }

  console.writeLine(texts::kContactHeader);
  console.writeLine("");
  for (int i = 1; i <= 3; ++i) {
    // The maximum's state is already at hand, evaluated at exactly tmax.
    PlaneState p = i == 2 ? max.state : evaluatePlane(e, site, times.at[i]);
    LimbAngles angles = positionAngles(p, site, CaseMode::Contacts);
    // The time is passed in hours from T0, not as UT; printContactLine does the conversion, and
    // converting here as well would apply T0 and deltaT twice.
    printContactLine(console, i, times.at[i], e.T0, e.deltaT, angles.positionAngle,
                     angles.vertexAngle, p.apparentAlt);
  }
  console.writeLine("");
  // The duration is a difference of two times on the same scale, so it needs no UT conversion:
  // 0.5125 h is 0 h 30 min 45 s.
  SexagesimalParts duration = splitSexagesimal(times.at[3] - times.at[1]);
  console.writeLine(
      formatTemplate(texts::kDurationLine, {duration.whole, duration.minutes, duration.seconds}));
}

// For a site with |m| > 1. Here an undefined UT costs only the conjunction line: the altitude, and
// the angles if the body is high enough, are still printed.
void writeNoOccultation(Console& console, const ElementSet& e, const ObserverSite& site,
                        const ClosestApproach& max) {
  console.writeLine("");
  console.writeLine(texts::kNotObservable);
  console.writeLine(formatTemplate(texts::kMinDistanceMissed, {max.state.m}));
  double conjunction = universalTime(max.tmax, e);
  if (std::isfinite(conjunction)) {
    SexagesimalParts ut = splitSexagesimal(conjunction);
    console.writeLine(formatTemplate(texts::kConjunctionLine, {ut.whole, ut.minutes, ut.seconds}));
  } else {
    console.writeLine(texts::kTimeUndefined);
  }
  console.writeLine(formatTemplate(texts::kAltitudeLine, {max.state.apparentAlt}));
  // Strictly above the limit: at exactly 5 degrees the angles are left out, and so they are for a
  // NaN altitude, since that comparison is false.
  if (max.state.apparentAlt > kAnglesMinAltitude) {
    LimbAngles angles = positionAngles(max.state, site, CaseMode::Contacts);
    console.writeLine(
        formatTemplate(texts::kConjunctionAngles, {angles.positionAngle, angles.vertexAngle}));
  }
}

}  // namespace

// index counts from 1 while the array of names counts from 0, hence the subtraction; an index of 0
// would read before the array. T0 and deltaT come as plain numbers, so no element set is needed to
// print a line.
void printContactLine(Console& console, int index, double t, double T0, double deltaT,
                      double positionAngle, double vertexAngle, double apparentAlt) {
  SexagesimalParts ut = splitSexagesimal(universalTime(t, T0, deltaT));
  console.writeLine(
      formatTemplate(texts::kContactLine, {texts::kContactNames[index - 1], ut.whole, ut.minutes,
                                           ut.seconds, positionAngle, vertexAngle, apparentAlt}));
}

void runLocalCircumstances(Console& console, const ElementSet& e, const ObserverSite& site) {
  console.clearScreen();
  console.writeLine(texts::kTitleLine);
  console.writeLine(texts::kCreditLine);
  console.writeLine(e.title);
  console.writeLine(texts::kSiteHeading);
  // Tested before the coordinates are printed or used, so a NaN or infinite latitude or longitude
  // reaches neither the site line nor the solver.
  if (!std::isfinite(site.latitude) || !std::isfinite(site.longitude)) {
    console.writeLine(texts::kSiteUndefined);
    return;
  }
  console.writeLine(formatTemplate(texts::kSiteLine, {site.latitude, site.longitude, site.height}));

  std::optional<ClosestApproach> max = solveClosestApproach(e, site);
  if (!max) {
    console.writeLine(texts::kMaximumNotFound);
    return;
  }
  // Must come before the test on |m|: comparing NaN with 1 is false, so an undefined distance
  // would be reported as a site that misses the occultation.
  if (!std::isfinite(max->state.m)) {
    console.writeLine(texts::kDistanceUndefined);
    return;
  }
  // A site exactly on the edge, |m| = 1, is treated as occulted.
  if (std::fabs(max->state.m) <= 1) {
    writeOccultation(console, e, site, *max);
  } else {
    writeNoOccultation(console, e, site, *max);
  }
}

}  // namespace ocultacoes
