/*
 * Derives from a PathDocument, and from the raw title and heights of an event, the texts and lists
 * its outputs share. Two optional parts of the document steer most of it: the day picks the form
 * of every time, and the outer and inner element sets pick between a star's three lines and a
 * disc's five. The functions keep no state, so they can be called in any order.
 */
#include "mapa/path_document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "companion/cli.hpp"

namespace ocultacoes::mapa {

// Prefixes are tried in list order and may match anywhere in the title; the first one found
// settles the result, even if the name after it is empty.
std::string starFromTitle(std::string_view title) {
  for (std::string_view prefix :
       {"Ocultacao de ", "Ocultação de ", "OCULTACAO DE ", "Ocultacao da "}) {
    std::size_t at = title.find(prefix);
    if (at == std::string_view::npos) {
      continue;
    }
    std::string_view rest = title.substr(at + prefix.size());
    // The name ends before the date: a word that is a year of four digits
    // ("2026 JAN 02") or starts with one and a hyphen ("2026-11-03"); a
    // catalogue number ("HIP 49669") stays in the name.
    auto digit = [&](std::size_t i) {
      // The bounds test lets the year check look past the end of a short tail. The cast is needed
      // because isdigit is undefined for negative char values, which UTF-8 bytes can give.
      return i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]));
    };
    std::size_t end = rest.size();
    for (std::size_t i = 0; i < rest.size(); ++i) {
      // Without the word start, "HIP 49669 2026-11-03" would be cut inside the number, since
      // "9669" is four digits before a blank.
      bool wordStart = i == 0 || rest[i - 1] == ' ';
      bool year = digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
                  (i + 4 == rest.size() || rest[i + 4] == ' ' || rest[i + 4] == '-');
      if (wordStart && year) {
        end = i;
        break;
      }
    }
    rest = rest.substr(0, end);
    while (!rest.empty() && rest.back() == ' ') {
      rest.remove_suffix(1);
    }
    return std::string(rest);
  }
  return {};
}

std::vector<double> distinctHeights(const std::vector<double>& given) {
  std::vector<double> heights;
  for (double h : given) {
    if (std::find(heights.begin(), heights.end(), h) == heights.end()) heights.push_back(h);
  }
  if (heights.empty()) heights.push_back(0);
  // Counted after repeats are dropped: 60 values with 50 distinct ones pass.
  if (heights.size() > kMaxHeights) {
    throw companion::Failure("--altitude: " + std::to_string(heights.size()) +
                                 " altitudes diferentes; o mapa traça no máximo " +
                                 std::to_string(kMaxHeights),
                             companion::kExitUsage);
  }
  return heights;
}

std::vector<double> documentHeights(const PathDocument& document) {
  if (document.heights.empty()) {
    return {document.options.heightMetres};
  }
  return document.heights;
}

std::string utText(const PathDocument& document, double utHours) {
  if (document.day) {
    return companion::formatIsoUt(*document.day, utHours, 1);
  }
  return fmt::format("{:.7f}", utHours);
}

// Tests the same day as utText, so the stated convention matches the times written.
std::string_view utConvention(const PathDocument& document) {
  return document.day ? "ISO 8601 (TU)" : "horas TU desde 0 h do dia de T0";
}

}  // namespace ocultacoes::mapa

namespace ocultacoes::mapa {

// A disc limit gives its own set even when that is null, with no fallback to the elements.
const ElementSet* lineElements(const PathDocument& document, DiscLimit disc) {
  switch (disc) {
    case DiscLimit::Outer:
      return document.outer;
    case DiscLimit::Inner:
      return document.inner;
    case DiscLimit::None:
      break;
  }
  return document.elements;
}

bool hasDisc(const PathDocument& document) {
  return document.outer != nullptr && document.inner != nullptr;
}

std::vector<DocumentLine> documentLines(const PathDocument& document) {
  if (!hasDisc(document)) {
    return {{LineKind::Northern, DiscLimit::None},
            {LineKind::Southern, DiscLimit::None},
            {LineKind::Central, DiscLimit::None}};
  }
  return {{LineKind::Northern, DiscLimit::Outer},
          {LineKind::Southern, DiscLimit::Outer},
          {LineKind::Northern, DiscLimit::Inner},
          {LineKind::Southern, DiscLimit::Inner},
          {LineKind::Central, DiscLimit::None}};
}

std::string_view subjectLabel(const PathDocument& document) {
  return hasDisc(document) ? "Corpo" : "Estrela";
}

// documentLines pairs Central only with None, so the central line gets no suffix.
std::string lineTitle(LineKind line, DiscLimit disc) {
  std::string title = line == LineKind::Northern   ? "Limite norte"
                      : line == LineKind::Southern ? "Limite sul"
                                                   : "Linha central";
  switch (disc) {
    case DiscLimit::Outer:
      return title + " externo (parte do disco coberta)";
    case DiscLimit::Inner:
      return title + " interno (disco todo coberto)";
    case DiscLimit::None:
      break;
  }
  return title;
}

}  // namespace ocultacoes::mapa
