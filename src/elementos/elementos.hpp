#pragma once

// ocultacoes-elementos: the elements file of a lunar occultation of a star,
// from the ephemeris layer, with a summary in Portuguese (text or JSON).
//
//   ocultacoes-elementos Regulus 2026-11-03
//   ocultacoes-elementos "alf Leo" 2026-11-03T08:40 -o REGULUS-2026-11-03.DAT
//   ocultacoes-elementos --ra 10:08:22.311 --dec +11:58:01.95 --pm-ra -248.73
//       --pm-dec 5.59 --paralaxe 41.13 --vr 5.9 --nome "HIP 49669" 2026-11-03

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "companion/iso_time.hpp"
#include "ephemeris/body_elements.hpp"
#include "ephemeris/element_fit.hpp"

namespace ocultacoes::elementos {

inline constexpr double kResidualWarningArcsec = 0.3;

/// One event computed and written out.
struct Event {
  ephemeris::StarRecord star;
  bool fromCatalogue = false;
  ephemeris::ElementFit fit;
  std::string fileText;          // the elements file
  ephemeris::Residuals written;  // the elements as read back from fileText, against the exact axis
  // A planet or asteroid in place of the star: its shadow's axis and how it
  // looks (the star is then only its name).
  const ephemeris::BodyRecord* body = nullptr;
  ephemeris::BodyConjunction bodyConjunction;
  ephemeris::BodyLook look;
};

/// The event of `star` nearest to `jdUt` (UT), its file and its check.
/// `deltaTSeconds` replaces the default TT - UT (ephemeris::defaultDeltaTSeconds).
Event computeEvent(const ephemeris::Ephemeris& eph, const ephemeris::StarRecord& star, double jdUt,
                   std::optional<double> deltaTSeconds);

/// The event of a planet or asteroid nearest to `jdUt` (UT): the elements
/// of its centre at its finite distance.
Event computeBodyEvent(const ephemeris::Ephemeris& eph, const ephemeris::BodyRecord& body,
                       double jdUt, std::optional<double> deltaTSeconds);

/// "REGULUS-2026-11-03.DAT": the star's name (its designation when it has
/// none) and T0's day, as companion::elementsFileName writes them.
std::string defaultFileName(const ephemeris::StarRecord& star, const companion::CalendarDate& day);
/// "SATURNO-2027-05-07.DAT" for a body.
std::string defaultFileName(const ephemeris::BodyRecord& body, const companion::CalendarDate& day);

/// The summary for the user, and the same as JSON.
std::string summaryText(const Event& event, const std::string& fileName);
nlohmann::json summaryJson(const Event& event, const std::string& fileName);

/// The warning of a fit whose largest residual passes
/// kResidualWarningArcsec, in Portuguese; empty when it does not.
std::string residualWarning(const Event& event);

}  // namespace ocultacoes::elementos
