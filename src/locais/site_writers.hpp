#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "companion/iso_time.hpp"
#include "locais/site_limb.hpp"
#include "locais/site_result.hpp"

namespace ocultacoes::locais {

/// How the rows are written.
enum class SiteFormat { Csv, Json, Table };

/// Writes one row per site as it is computed, buffered and flushed in
/// blocks, so that memory does not grow with the number of sites.
///
/// CSV (header row) and JSON (an array of objects) have the same names:
/// nome, latitude, longitude (degrees, EAST positive), altitude_m,
/// resultado (ocultada, nao_ocultada, abaixo_do_horizonte, sem_solucao),
/// motivo (why there is no solution), m (shadow radii at the maximum, 7 decimals, > 0
/// north), then for imersao, maximo and emersao: _ut (ISO 8601 UT; hours
/// from 0 h of the day of T0, under the same name, when the date is not known), _ap and _av
/// (position and vertex angle, degrees), _alt (the star's apparent altitude,
/// degrees), _baixa (the star below the minimum altitude); duracao_s; then
/// for imersao and emersao the real limb: _limbo_m and _limbo_arcsec (its
/// height over the smooth Moon), _ut_corrigido (the instant it gives),
/// _correcao_s (that minus _ut), _correcao_mal_condicionada (a graze's
/// contact), _limbo_polar (the limb point beyond 79 degrees of latitude),
/// empty or null when the date is not known.
/// For a planet's or an asteroid's elements file, the disc's four contacts
/// follow, for c1, c2, c3 and c4: _ut, _ap, _alt, _limbo_m and _limbo_arcsec
/// (the real limb's height there, with the date), from the outer (C1, C4)
/// and inner (C2, C3) element sets; empty or null where the disc is not
/// wholly (C2, C3) or not at all (C1, C4) covered; then c1_c2_s and
/// c3_c4_s, the disc's ingress and egress in seconds (C2 - C1, C4 - C3),
/// where the disc is wholly covered.
/// Fields that do not apply are empty (CSV) or null (JSON). The table is the
/// same for the eye, in fixed columns.
/// A disc's contacts at one site: the local circumstances on the outer and
/// inner element sets and the real limb at their contacts.
struct BodyContacts {
  SiteResult outer;    // immersion C1, emersion C4
  SiteResult inner;    // immersion C2, emersion C3
  SiteLimb outerLimb;  //
  SiteLimb innerLimb;  //
};

class SiteWriter {
 public:
  virtual ~SiteWriter() = default;
  virtual void header() = 0;
  virtual void row(const SiteResult& result, const SiteLimb& limb = {},
                   const BodyContacts* body = nullptr) = 0;
  /// Closes the output (the JSON array) and flushes.
  virtual void finish() = 0;
};

std::unique_ptr<SiteWriter> makeSiteWriter(SiteFormat format, std::ostream& out,
                                           std::optional<companion::CalendarDate> day,
                                           std::string_view title, bool bodyColumns = false);

}  // namespace ocultacoes::locais
