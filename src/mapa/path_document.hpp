#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "companion/markup.hpp"
#include "elements/element_set.hpp"
#include "mapa/map_sites.hpp"
#include "mapa/path_lines.hpp"
#include "mapa/projection.hpp"

namespace ocultacoes::mapa {

/// Everything a writer of the path needs: the event, the options the lines
/// were computed with, and the lines.
struct PathDocument {
  std::string title;                           // event title, without leading blanks
  std::string star;                            // star name, may be empty
  std::optional<companion::CalendarDate> day;  // the day from whose 0 h the UT hours count
  PathOptions options;                         // options.heightMetres: the first of `heights`
  std::vector<PathSegment> segments;           // for every height, in the order of `heights`
  std::vector<double> heights = {};            // observer heights, metres; empty: options' one
  std::optional<GeoBox> region = {};           // the region asked for (--regiao, --centro)
  std::vector<MapSite> sites = {};             // the sites of --locais, in the order read
  const ElementSet* elements = nullptr;        // the event's elements (the map asks the core
                                               // which side of a limit is occulted); may be null
  const ElementSet* outer = nullptr;           // a disc's outer and inner sets (the elements of
  const ElementSet* inner = nullptr;           // the segments of DiscLimit Outer, Inner); else null
};

/// The elements the lines of `disc` are computed from: the document's outer
/// or inner set for a disc's limit, else its elements (may be null).
const ElementSet* lineElements(const PathDocument& document, DiscLimit disc);

/// Whether the document's limits are a disc's (outer and inner).
bool hasDisc(const PathDocument& document);

/// A line of a document: its kind and, for a disc's limit, the shadow it
/// bounds.
struct DocumentLine {
  LineKind line;
  DiscLimit disc;
};

/// The lines the document's outputs list, in this order: a star's northern
/// and southern limits and central line; a disc's outer pair of limits, its
/// inner pair, then its centre's central line.
std::vector<DocumentLine> documentLines(const PathDocument& document);

/// What the event hides, as the outputs label it: "Corpo" for a planet's
/// or an asteroid's (a disc), else "Estrela".
std::string_view subjectLabel(const PathDocument& document);

/// A limit's title in the outputs: "Limite norte"; for a disc "Limite
/// norte externo (parte do disco coberta)" or "Limite norte interno (disco
/// todo coberto)"; "Linha central".
std::string lineTitle(LineKind line, DiscLimit disc);

/// The observer heights of a document: `heights`, or the options' one.
std::vector<double> documentHeights(const PathDocument& document);

/// The most observer heights one map draws: each height is a set of lines
/// the size of a whole map, and the option is for a few observers.
inline constexpr std::size_t kMaxHeights = 50;

/// The heights of --altitude, metres, each once in the order first given
/// (0 when none is). Throws a usage Failure for more than kMaxHeights.
std::vector<double> distinctHeights(const std::vector<double>& given);

/// The star's name from a title such as "Ocultacao de Elnath (beta Tau) 2026
/// JAN 02" or "Ocultacao de Regulus (alpha Leo) 2026-11-03": what follows
/// "de " up to the date (a word that is or begins with a year).
/// Empty when the title does not name it that way.
std::string starFromTitle(std::string_view title);

/// A UT as the outputs show it: ISO 8601 to 0.1 s when the day is known,
/// else hours from 0 h of the day of T0 with 7 decimals.
std::string utText(const PathDocument& document, double utHours);

/// The text telling how UT is given, for the outputs' metadata.
std::string_view utConvention(const PathDocument& document);

// The title as valid UTF-8, shared with the other commands.
using companion::utf8Text;

// Escaping for the KML and SVG, shared with the other commands.
using companion::xmlEscape;

}  // namespace ocultacoes::mapa
