#pragma once

// The outcome of one site lives in the companion library, shared with the
// map's sites layer; the names it has here.
#include "companion/site_result.hpp"

namespace ocultacoes::locais {

using companion::computeSiteResult;
using companion::outcomeName;
using companion::SiteOutcome;
using companion::SiteResult;

}  // namespace ocultacoes::locais
