#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "mapa/graze_profile.hpp"
#include "mapa/graze_sheet.hpp"

namespace ocultacoes::mapa {

/// The sheet as records, the one source of every format: an object with
/// "folha" (the heading: title, star, date, limit, sunlit fraction with its
/// sign, mid-graze, warnings, the table's height and step), "limite" (a
/// record per row: latitude, longitude to 1e-5 degrees and as d m s, ut,
/// alt_sol, alt_lua, az_lua, alt_estrela, tan_z, ap, aa, watts, ac, ac_corno,
/// desvio_100m_m) and "estacoes" (a record per station: nome, latitude,
/// longitude, altitude_m, zona, lado "dentro" or "fora", distancia_limite_km
/// (> 0 inside the shadow), imersao, emersao, maxima, aproximacao_arcsec and
/// aproximacao_m outside) and "perfil" (with `profile`, the graze profile:
/// its limit, reference latitude and longitude, ut_meio, the bright limb's
/// position angle ap_limbo_iluminado; "amostras", a record per sample: ut,
/// km_limbo_liso and km_limbo_real north of the smooth limit, ap, iluminado;
/// "sequencias", a record per station: nome, km_norte, no_perfil (false for
/// a station deeper in the shadow than the profile reaches: no events
/// given) and its "eventos", each tipo "D" or "R" and ut; "histograma", a record per band: km_norte
/// of its centre and eventos; faixa_km the bands' width). A value not known
/// is null.
nlohmann::json sheetRecords(const GrazeSheet& sheet, const GrazeProfile* profile = nullptr);

/// The printed sheet gives one sample of the profile in this many.
inline constexpr std::size_t kTextProfileStride = 25;

/// `--formato folha-json`: the records as one JSON document.
void writeSheetJson(std::ostream& out, const nlohmann::json& records);

/// `--formato folha-csv`: one header and a line per record, the first column
/// `registro` "limite", "estacao", "perfil" (a sample of the profile),
/// "evento" (a station's D or R, with its nome and km_norte) or "faixa" (a
/// band of the histogram), the others the union of the kinds' keys (empty
/// where a kind has none).
void writeSheetCsv(std::ostream& out, const nlohmann::json& records);

/// `--formato folha`: the sheet for the printer, at most 100 columns; the
/// profile's samples every kTextProfileStride, its sequences and histogram.
void writeSheetText(std::ostream& out, const nlohmann::json& records);

/// `--formato folha-html`: a page that prints on A4.
/// With `profileSvg` (an SVG picture, the graze profile, sized to the page
/// by its own style) the page ends with it.
void writeSheetHtml(std::ostream& out, const nlohmann::json& records,
                    const std::string& profileSvg = {});

}  // namespace ocultacoes::mapa
