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
/// Fields that do not apply are empty (CSV) or null (JSON). The table is the
/// same for the eye, in fixed columns.
class SiteWriter {
 public:
  virtual ~SiteWriter() = default;
  virtual void header() = 0;
  virtual void row(const SiteResult& result, const SiteLimb& limb = {}) = 0;
  /// Closes the output (the JSON array) and flushes.
  virtual void finish() = 0;
};

std::unique_ptr<SiteWriter> makeSiteWriter(SiteFormat format, std::ostream& out,
                                           std::optional<companion::CalendarDate> day,
                                           std::string_view title);

}  // namespace ocultacoes::locais
