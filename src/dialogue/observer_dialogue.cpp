/*
 * Collects the observer's place through four prompts on a fresh case screen and converts it to an
 * ObserverSite.
 */
#include "dialogue/observer_dialogue.hpp"

#include <vector>

#include "console/console.hpp"
#include "dialogue/heading.hpp"
#include "dialogue/prompts.hpp"
#include "dialogue/texts.hpp"
#include "sexagesimal/sexagesimal.hpp"

namespace ocultacoes {

ObserverSite askObserverSite(Console& console, const ElementSet& elements) {
  startCaseScreen(console, elements);
  console.writeLine("");
  // The answer is dropped but must be read, or piped input would give the city line to the
  // latitude prompt.
  askText(console, texts::kCityPrompt);
  std::vector<double> lat = askNumbers(console, texts::kLatitudePrompt, 3);
  std::vector<double> lon = askNumbers(console, texts::kLongitudePrompt, 3);
  double height = askNumber(console, texts::kHeightPrompt);
  return siteFromGeodetic(dmsToDegrees(lat[0], lat[1], lat[2]),
                          dmsToDegrees(lon[0], lon[1], lon[2]), height);
}

}  // namespace ocultacoes
