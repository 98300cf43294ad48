// The title of an elements file on its way into the map's outputs, on
// arbitrary bytes: the UTF-8 text is valid (taking it again changes nothing),
// the XML text has no markup left and no control characters, the GeoJSON
// document parses, and the star's name is a part of the title.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "mapa/path_document.hpp"
#include "mapa/path_writers.hpp"

namespace {

void finding(const char* what, const std::string& text) {
  std::fprintf(stderr, "title: %s: [%s]\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ocultacoes::mapa;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  std::string text = utf8Text(raw);
  if (utf8Text(text) != text) finding("not valid UTF-8 after conversion", raw);
  std::string xml = xmlEscape(text);
  for (char c : xml) {
    if (c == '<' || c == '>' || c == '"' ||
        (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'))
      finding("markup or control character left in XML text", raw);
  }
  std::string star = starFromTitle(text);
  if (text.find(star) == std::string::npos) finding("star not in the title", raw);
  PathDocument document{text, star, std::nullopt, {}, {}};
  std::ostringstream out;
  writeGeoJson(out, document);
  if (!nlohmann::json::accept(out.str())) finding("GeoJSON does not parse", raw);
  return 0;
}
