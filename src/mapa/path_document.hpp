#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/event_input.hpp"
#include "companion/iso_time.hpp"
#include "companion/markup.hpp"
#include "mapa/path_lines.hpp"

namespace ocultacoes::mapa {

/// Everything a writer of the path needs: the event, the options the lines
/// were computed with, and the lines.
struct PathDocument {
  std::string title;                           // event title, without leading blanks
  std::string star;                            // star name, may be empty
  std::optional<companion::CalendarDate> day;  // the day from whose 0 h the UT hours count
  PathOptions options;
  std::vector<PathSegment> segments;
};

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
