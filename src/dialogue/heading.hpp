#pragma once

namespace ocultacoes {

class Console;
struct ElementSet;

/// The title block at the top of every screen: the title and credit lines.
void writeTitleBlock(Console& console);

/// The event title line: the elements' title after five blanks.
void writeEventTitle(Console& console, const ElementSet& elements);

/// A new screen of a case: the screen cleared, the title block and the
/// event title.
void startCaseScreen(Console& console, const ElementSet& elements);

}  // namespace ocultacoes
