// The table of formats: the help it gives, the choice by name and by the
// output's extension, and a name that is no row's refused.

#include "companion/format_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace ocultacoes::companion {
namespace {

struct Row : OutputFormat {
  int writer;
};

const std::vector<Row> kTable = {
    {{"tabela", {".txt"}}, 1}, {{"csv", {".csv"}}, 2}, {{"html", {".html", ".htm"}}, 3}};

/// The text with its line breaks made spaces, and its longest line in
/// characters (UTF-8).
std::pair<std::string, std::size_t> unwrapped(std::string text) {
  std::size_t longest = 0, column = 0;
  for (char& c : text) {
    if (c == '\n') {
      c = ' ';
      column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      longest = std::max(longest, ++column);
    }
  }
  return {text, longest};
}

TEST(FormatTable, HelpListsTheNamesTheExtensionsAndTheDefault) {
  auto [text, longest] = unwrapped(formatHelp(formatsOf(kTable)));
  EXPECT_EQ(text,
            "tabela, csv ou html (padrão: pela extensão de --saida, .txt, .csv, .html ou .htm; "
            "senão tabela; outra extensão é recusada)");
  EXPECT_LE(longest, 80u);
  auto [one, oneLongest] = unwrapped(formatHelp({{"csv", {".csv"}}}));
  EXPECT_EQ(one,
            "csv (padrão: pela extensão de --saida, .csv; senão csv; outra extensão é recusada)");
  EXPECT_LE(oneLongest, 80u);
  // A table of formats that no file name chooses (a summary on a stream).
  EXPECT_EQ(formatHelp({{"texto", {}}, {"json", {}}}, "na saída padrão"),
            "texto ou json (padrão: texto); na saída padrão");
}

TEST(FormatTable, TheRowByNameOrExtension) {
  struct Case {
    const char* chosen;
    const char* output;
    int writer;
  } cases[] = {
      {"", "-", 1},           {"", "x", 1},         {"", "x.CSV", 2},
      {"", "pasta/x.htm", 3}, {"csv", "x.html", 2}, {"html", "-", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseFormat(kTable, c.chosen, c.output).writer, c.writer)
        << c.chosen << " " << c.output;
  }
}

TEST(FormatTable, AnUnknownExtensionOrNameIsRefused) {
  try {
    chooseFormat(kTable, "", "x.png");
    FAIL();
  } catch (const Failure& e) {
    EXPECT_EQ(e.status, kExitUsage);
    EXPECT_EQ(std::string(e.what()),
              "-o x.png: nenhum formato tem a extensão .png; use --formato tabela, csv ou html, "
              "ou um nome terminado em .txt, .csv, .html, .htm");
  }
  EXPECT_THROW(chooseFormat(kTable, "ics", "-"), Failure);
}

}  // namespace
}  // namespace ocultacoes::companion
