/*
 * Puts the fixed title lines and the event title on the console; startCaseScreen clears first and
 * then writes them in order, so nothing from the earlier dialogue remains above the report.
 */
#include "dialogue/heading.hpp"

#include <string>

#include "console/console.hpp"
#include "dialogue/texts.hpp"
#include "elements/element_set.hpp"

namespace ocultacoes {

void writeTitleBlock(Console& console) {
  console.writeLine(texts::kTitleLine);
  console.writeLine(texts::kCreditLine);
}

void writeEventTitle(Console& console, const ElementSet& elements) {
  console.writeLine(std::string(texts::kTitlePrefix) + elements.title);
}

void startCaseScreen(Console& console, const ElementSet& elements) {
  console.clearScreen();
  writeTitleBlock(console);
  writeEventTitle(console, elements);
}

}  // namespace ocultacoes
