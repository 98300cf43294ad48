/*
 * Turns the core's local circumstances for one site into a row of the outputs: an outcome, flags
 * for a star too low, and a reason when there is no solution. The core's outcome picks the branch,
 * which marks the instants that are filled and compares their altitudes with the minimum. The
 * Portuguese texts are views of string literals, so they stay valid for the whole run.
 */
#include "companion/site_result.hpp"

namespace ocultacoes::companion {

std::string_view outcomeName(SiteOutcome outcome) {
  switch (outcome) {
    case SiteOutcome::Occulted:
      return "ocultada";
    case SiteOutcome::NotOcculted:
      return "nao_ocultada";
    case SiteOutcome::BelowHorizon:
      return "abaixo_do_horizonte";
    case SiteOutcome::NoSolution:
      break;
  }
  return "sem_solucao";
}

namespace {

std::string_view reasonOf(LocalOutcome outcome) {
  switch (outcome) {
    case LocalOutcome::SiteUndefined:
      return "latitude ou longitude não finita";
    case LocalOutcome::MaximumNotFound:
      return "a máxima aproximação não converge";
    case LocalOutcome::DistanceUndefined:
      return "distância indefinida (raio da sombra nulo ou sem movimento relativo)";
    case LocalOutcome::ContactsNotFound:
      return "um contato não converge";
    case LocalOutcome::TimeUndefined:
      return "TU não finito";
    case LocalOutcome::AltitudeUndefined:
      return "não ocorre ocultação desde o local";
    case LocalOutcome::Occulted:
    case LocalOutcome::NotOcculted:
      break;
  }
  return {};
}

}  // namespace

SiteResult computeSiteResult(const ElementSet& elements, const GeoSite& site,
                             double minAltitudeDeg) {
  SiteResult r{};
  // Only the address is kept, so the caller's site must outlive the result.
  r.site = &site;
  r.local = computeLocalCircumstances(elements, toObserverSite(site));
  auto low = [&](const LocalInstant& i) { return i.apparentAlt < minAltitudeDeg; };
  switch (r.local.outcome) {
    case LocalOutcome::Occulted:
      r.hasContacts = r.hasMaximum = true;
      r.immersionLow = low(r.local.immersion);
      r.maximumLow = low(r.local.maximum);
      r.emersionLow = low(r.local.emersion);
      // One contact high enough keeps the site occulted: with a minimum of 5, altitudes of 3 and 8
      // give Occulted with immersionLow set. The maximum has no say here.
      r.outcome =
          r.immersionLow && r.emersionLow ? SiteOutcome::BelowHorizon : SiteOutcome::Occulted;
      break;
    case LocalOutcome::NotOcculted:
      r.hasMaximum = true;
      r.maximumLow = low(r.local.maximum);
      r.outcome = SiteOutcome::NotOcculted;
      break;
    default:
      r.outcome = SiteOutcome::NoSolution;
      r.reason = reasonOf(r.local.outcome);
      break;
  }
  return r;
}

}  // namespace ocultacoes::companion
