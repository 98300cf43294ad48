#pragma once

#include "geometry/observer_site.hpp"

namespace ocultacoes {

class Console;
struct ElementSet;

/// The observer dialogue: a cleared screen with the title block and the
/// event title, then the city, latitude and longitude triples and height.
/// The city is asked for and not used again.
ObserverSite askObserverSite(Console& console, const ElementSet& elements);

}  // namespace ocultacoes
