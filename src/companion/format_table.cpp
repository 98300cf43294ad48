/*
 * Turns a command's list of output formats into its --formato option. formatHelp gathers names and
 * extensions, joins them as Portuguese alternatives and wraps the result for a terminal;
 * addFormatOption uses that text as the help and has CLI11 check the typed name against the same
 * list. The list must hold at least one format, since its first name is printed as the default.
 */
#include "companion/format_table.hpp"

#include "companion/markup.hpp"

namespace ocultacoes::companion {

namespace {

/// "a, b ou c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first item is tested before the last, so a lone item gets no " ou " and two items give
    // "a ou b".
    text += (i == 0 ? "" : i + 1 == items.size() ? " ou " : ", ") + items[i];
  }
  return text;
}

/// The text broken at spaces into lines of at most `width` characters.
std::string wrapped(const std::string& text, std::size_t width) {
  std::string out;
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    std::string word = text.substr(start, end == std::string::npos ? end : end - start);
    // The 1 is the joining space. An empty line takes a word of any length, so a word wider than
    // the limit stands unbroken on its own line.
    if (!line.empty() && utf8Width(line) + 1 + utf8Width(word) > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return out + line;
}

}  // namespace

std::string formatHelp(const std::vector<OutputFormat>& formats, const std::string& note) {
  std::vector<std::string> names;
  std::vector<std::string> extensions;
  for (const OutputFormat& f : formats) {
    names.emplace_back(f.name);
    extensions.insert(extensions.end(), f.extensions.begin(), f.extensions.end());
  }
  const std::string byDefault =
      extensions.empty() ? " (padrão: " + names.front() + ")"
                         : " (padrão: pela extensão de --saida, " + listed(extensions) +
                               "; senão " + names.front() + "; outra extensão é recusada)";
  return wrapped(listed(names) + byDefault + (note.empty() ? "" : "; " + note), 80);
}

CLI::Option* addFormatOption(CLI::App& app, std::string& format,
                             const std::vector<OutputFormat>& formats, const std::string& note) {
  std::vector<std::string> names;
  for (const OutputFormat& f : formats) {
    names.emplace_back(f.name);
  }
  return app.add_option("--formato", format, formatHelp(formats, note))
      ->check(CLI::IsMember(names));
}

}  // namespace ocultacoes::companion
