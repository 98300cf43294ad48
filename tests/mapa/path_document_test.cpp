// What the map takes from an elements file's title: the star's name for the
// legend, and text that is valid UTF-8 and safe in XML.

#include "mapa/path_document.hpp"

#include <gtest/gtest.h>

namespace ocultacoes::mapa {
namespace {

TEST(StarFromTitle, TableOfTitles) {
  struct Case {
    const char* title;
    const char* star;
  } cases[] = {
      {"Ocultacao de Elnath (beta Tau) 2026 JAN 02", "Elnath (beta Tau)"},  // bundled
      {"Ocultacao de Regulus (alpha Leo) 2026-11-03",
       "Regulus (alpha Leo)"},                             // ocultacoes-elementos
      {"Ocultação de HIP 49669 2026-11-03", "HIP 49669"},  // a catalogue number is no date
      {"Ocultacao de Antares", "Antares"},
      {"Antares 2027 FEV 28", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starFromTitle(c.title), c.star) << c.title;
  }
}

TEST(TitleText, Latin1BecomesUtf8AndXmlIsEscaped) {
  EXPECT_EQ(utf8Text("Oculta\xe7\xe3o"), "Ocultação");              // a Latin-1 elements file
  EXPECT_EQ(utf8Text("Ocultação"), "Ocultação");                    // UTF-8 kept
  EXPECT_EQ(utf8Text("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xc2\x80");  // a surrogate is not UTF-8
  // Noncharacters, which XML forbids (U+FFFE, U+FFFF) or frowns on, become U+FFFD;
  // their neighbours stay.
  EXPECT_EQ(utf8Text("a\xef\xbf\xbe\xef\xbf\xbf\xef\xb7\x90\xf0\x9f\xbf\xbf"
                     "b"),
            "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
            "b");
  EXPECT_EQ(utf8Text("\xef\xbf\xbd\xef\xbf\xbc\xf0\x90\xbf\xbe\xf0\x9f\x98\x80"),
            "\xef\xbf\xbd\xef\xbf\xbc\xf0\x90\xbf\xbe\xf0\x9f\x98\x80");
  EXPECT_EQ(xmlEscape("a<b & \"c\" 'd'>\x01\te"),
            "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\te");
}

}  // namespace
}  // namespace ocultacoes::mapa
