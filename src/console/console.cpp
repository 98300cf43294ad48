/*
 * Cuts a typed answer line into one text field or a fixed count of numbers, stepping over spaces
 * but not tabs between fields.
 */
#include "console/console.hpp"

#include "elements/parse_number.hpp"

namespace ocultacoes {
namespace {

std::size_t skipBlanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && line[pos] == ' ') {
    ++pos;
  }
  return pos;
}

}  // namespace

std::string takeTextField(std::string_view line) {
  std::size_t pos = skipBlanks(line, 0);
  if (pos == line.size()) {
    return {};
  }
  if (line[pos] == '"') {
    // A comma inside quotes stays in the text, and an unclosed quote takes the rest of the line.
    std::size_t close = line.find('"', pos + 1);
    std::size_t end = close == std::string_view::npos ? line.size() : close;
    return std::string(line.substr(pos + 1, end - pos - 1));
  }
  std::size_t comma = line.find(',', pos);
  std::size_t end = comma == std::string_view::npos ? line.size() : comma;
  return std::string(line.substr(pos, end - pos));
}

std::vector<double> takeNumberFields(std::string_view line, int count) {
  std::vector<double> values;
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    pos = skipBlanks(line, pos);
    // At the end of the line `pos` equals the size, so substr yields an empty view and the result
    // still gets `count` values.
    ParsedNumber number = parseNumber(line.substr(pos));
    values.push_back(number.value);
    pos = skipBlanks(line, pos + number.used);
    if (pos < line.size() && line[pos] == ',') {
      ++pos;
    }
  }
  return values;
}

}  // namespace ocultacoes
