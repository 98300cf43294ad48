// The companion commands' elements input on arbitrary bytes: either a
// refusal that names the file, or elements within the ranges of a real
// occultation and a title that is valid UTF-8 with nothing XML forbids and
// no byte order mark.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "companion/cli.hpp"
#include "companion/event_input.hpp"
#include "finding.hpp"

namespace {

void finding(const char* what, std::string_view text) {
  ocultacoes::companion::fuzzing::finding("event_input", what, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const ocultacoes::companion::EventInput input =
        ocultacoes::companion::eventInputFromText(text, "f.DAT", std::nullopt);
    const auto& e = input.elements;
    if (!(e.L0 > 0) || !(e.cone >= 0) || !(e.mu1 >= 14 && e.mu1 <= 16) ||
        !(e.d1 >= -1 && e.d1 <= 1))
      finding("elements no occultation has", text);
    const std::string& t = input.title;
    if (ocultacoes::companion::utf8Text(t) != t) finding("title not valid UTF-8", text);
    if (t.rfind("\xEF\xBB\xBF", 0) == 0) finding("byte order mark in the title", text);
    for (const char* bad : {"\xEF\xBF\xBE", "\xEF\xBF\xBF"})
      if (t.find(bad) != std::string::npos) finding("noncharacter in the title", text);
  } catch (const ocultacoes::companion::Failure& failure) {
    if (std::string_view(failure.what()).rfind("f.DAT: ", 0) != 0)
      finding("message without the file", text);
  }
  return 0;
}
