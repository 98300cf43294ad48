#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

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
/// aproximacao_m outside). A value not known is null.
nlohmann::json sheetRecords(const GrazeSheet& sheet);

/// `--formato folha-json`: the records as one JSON document.
void writeSheetJson(std::ostream& out, const nlohmann::json& records);

/// `--formato folha-csv`: one header and a line per record, the first column
/// `registro` "limite" or "estacao", the others the union of the two kinds'
/// keys (empty where a kind has none).
void writeSheetCsv(std::ostream& out, const nlohmann::json& records);

/// `--formato folha`: the sheet for the printer, at most 100 columns.
void writeSheetText(std::ostream& out, const nlohmann::json& records);

/// `--formato folha-html`: a page that prints on A4.
/// With `profileSvg` (an SVG picture, the graze profile) the page ends with it.
void writeSheetHtml(std::ostream& out, const nlohmann::json& records,
                    const std::string& profileSvg = {});

}  // namespace ocultacoes::mapa
