#pragma once

#include <string_view>

#include "companion/coordinates.hpp"
#include "elements/element_set.hpp"
#include "local/local_circumstances.hpp"

namespace ocultacoes::companion {

/// The outcome of one site as the outputs name it.
enum class SiteOutcome {
  Occulted,  // "ocultada": |m| <= 1, both contacts with the star at or above the minimum altitude
  NotOcculted,   // "nao_ocultada": |m| > 1; the maximum is the conjunction
  BelowHorizon,  // "abaixo_do_horizonte": occulted, the star below the minimum altitude at both
                 // contacts
  NoSolution,    // "sem_solucao": see the reason
};

/// "ocultada", "nao_ocultada", "abaixo_do_horizonte", "sem_solucao".
std::string_view outcomeName(SiteOutcome outcome);

/// One site's row of the outputs: the core's local circumstances and what
/// the command makes of them.
struct SiteResult {
  const GeoSite* site;       // as read
  LocalCircumstances local;  // the same record as the interactive screen's
  SiteOutcome outcome;
  std::string_view reason;                     // Portuguese, for NoSolution; empty otherwise
  bool hasContacts;                            // immersion and emersion are filled
  bool hasMaximum;                             // the maximum (conjunction) is filled
  bool immersionLow, maximumLow, emersionLow;  // the star below the minimum altitude there
};

/// The local circumstances of a site and their outcome, with the star
/// counted as up from `minAltitudeDeg` of apparent altitude.
SiteResult computeSiteResult(const ElementSet& elements, const GeoSite& site,
                             double minAltitudeDeg);

}  // namespace ocultacoes::companion
