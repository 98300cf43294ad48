/*
 * Turns the computed circumstances of one observer into console lines. The entry point clears the
 * screen, runs the computation and handles an undefined site itself; the report writer then picks
 * a layout from the record's outcome. Where the record carries an altitude stop, the lines due
 * before that point are written first and an exception then unwinds to the command line, which
 * also ends the loop over cases. The order of the writes therefore decides what the user still
 * sees.
 */
#include "dialogue/local_screen.hpp"

#include <cmath>

#include "console/console.hpp"
#include "dialogue/format_template.hpp"
#include "dialogue/heading.hpp"
#include "dialogue/program_stop.hpp"
#include "dialogue/texts.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes {
namespace {

/// Apparent altitude above which the conjunction's angles are shown, degrees.
constexpr double kAnglesMinAltitude = 5;

void writeOccultation(Console& console, const ElementSet& e, const LocalCircumstances& c) {
  console.writeLine(formatTemplate(texts::kMinDistanceOcculted, {c.m}));
  console.writeLine(formatTemplate(texts::kDeltaTLine, {e.deltaT}));
  console.writeLine("");
  // Only these two outcomes end the report here, after the distance and deltaT lines. An
  // occultation, complete or with an undefined altitude, goes on to the table, where
  // `altitudeStop` decides how far it gets.
  switch (c.outcome) {
    case LocalOutcome::ContactsNotFound:
      console.writeLine(texts::kContactsNotFound);
      return;
    case LocalOutcome::TimeUndefined:
      console.writeLine(texts::kTimeUndefined);
      return;
    default:
      break;
  }
  if (c.altitudeStop == AltitudeStop::AtContacts) {
    stopNoOccultationHere();
  }
  console.writeLine(texts::kContactHeader);
  console.writeLine("");
  // Tested after the header, so this stop leaves a table heading with no rows, while `AtContacts`
  // leaves no heading at all.
  if (c.altitudeStop == AltitudeStop::AtImmersion) {
    stopNoOccultationHere();
  }
  console.writeLine(contactLine(texts::kContactNames[0], c.immersion));
  console.writeLine(contactLine(texts::kContactNames[1], c.maximum));
  // The immersion and maximum rows are already out when this stop throws; the emersion row and the
  // duration are not written.
  if (c.altitudeStop == AltitudeStop::AtEmersion) {
    stopNoOccultationHere();
  }
  console.writeLine(contactLine(texts::kContactNames[2], c.emersion));
  console.writeLine("");
  SexagesimalParts duration = splitSexagesimal(c.durationHours);
  console.writeLine(
      formatTemplate(texts::kDurationLine, {duration.whole, duration.minutes, duration.seconds}));
}

void writeNoOccultation(Console& console, const LocalCircumstances& c) {
  console.writeLine("");
  console.writeLine(texts::kNotObservable);
  console.writeLine(formatTemplate(texts::kMinDistanceMissed, {c.m}));
  // An undefined UT replaces just this one line; the altitude below is still shown.
  if (std::isfinite(c.maximum.ut)) {
    SexagesimalParts ut = splitSexagesimal(c.maximum.ut);
    console.writeLine(formatTemplate(texts::kConjunctionLine, {ut.whole, ut.minutes, ut.seconds}));
  } else {
    console.writeLine(texts::kTimeUndefined);
  }
  console.writeLine(formatTemplate(texts::kAltitudeLine, {c.maximum.apparentAlt}));
  // The comparison is strict: at exactly 5 degrees the angles are left out, as they are for a NaN
  // altitude.
  if (c.maximum.apparentAlt > kAnglesMinAltitude) {
    console.writeLine(formatTemplate(texts::kConjunctionAngles,
                                     {c.maximum.positionAngle, c.maximum.vertexAngle}));
  }
}

}  // namespace

// The items must keep the order of the template's fields, since `formatTemplate` matches them by
// position and blanks a field whose item is of the wrong kind.
std::string contactLine(std::string_view name, const LocalInstant& instant) {
  SexagesimalParts ut = splitSexagesimal(instant.ut);
  return formatTemplate(texts::kContactLine,
                        {name, ut.whole, ut.minutes, ut.seconds, instant.positionAngle,
                         instant.vertexAngle, instant.apparentAlt});
}

void writeLocalReport(Console& console, const ElementSet& e, const LocalCircumstances& c) {
  switch (c.outcome) {
    // Nothing to add: `runLocalCircumstances` writes the line for this outcome and returns before
    // calling here.
    case LocalOutcome::SiteUndefined:
      return;
    case LocalOutcome::MaximumNotFound:
      console.writeLine(texts::kMaximumNotFound);
      return;
    case LocalOutcome::DistanceUndefined:
      console.writeLine(texts::kDistanceUndefined);
      return;
    case LocalOutcome::NotOcculted:
      writeNoOccultation(console, c);
      return;
    case LocalOutcome::AltitudeUndefined:
      // This stop comes before even the minimum distance is written; the later stops are left to
      // `writeOccultation`.
      if (c.altitudeStop == AltitudeStop::AtMaximum) {
        stopNoOccultationHere();
      }
      writeOccultation(console, e, c);
      return;
    case LocalOutcome::Occulted:
    case LocalOutcome::ContactsNotFound:
    case LocalOutcome::TimeUndefined:
      writeOccultation(console, e, c);
      return;
  }
}

void runLocalCircumstances(Console& console, const ElementSet& e, const ObserverSite& site) {
  startCaseScreen(console, e);
  console.writeLine(texts::kSiteHeading);
  LocalCircumstances c = computeLocalCircumstances(e, site);
  if (c.outcome == LocalOutcome::SiteUndefined) {
    console.writeLine(texts::kSiteUndefined);
    return;
  }
  console.writeLine(formatTemplate(texts::kSiteLine, {site.latitude, site.longitude, site.height}));
  writeLocalReport(console, e, c);
}

}  // namespace ocultacoes
