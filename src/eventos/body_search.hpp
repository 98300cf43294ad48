#pragma once

// The occultations of planets and bright asteroids seen from a list of
// sites: a step of its own beside the stars' search, on the same core (the
// local circumstances of an elements set) and the same Moon and Sun tracks.

#include <span>
#include <vector>

#include "companion/coordinates.hpp"
#include "ephemeris/ephemeris.hpp"
#include "ephemeris/solar_system.hpp"
#include "eventos/occultation_event.hpp"
#include "eventos/occultation_search.hpp"
#include "eventos/sampled_track.hpp"
#include "sky/visibility.hpp"

namespace ocultacoes::eventos {

/// What to search for the bodies. The lists stay the caller's.
struct BodySearchRequest {
  std::span<const ephemeris::BodyRecord* const> bodies;
  std::span<const companion::GeoSite> sites;
  double fromJdUt;                                   // first instant of C1, Julian day (UT)
  double toJdUt;                                     // end of the span (excluded)
  sky::Telescope telescope = sky::telescopeOf(200);  // of each contact's visibility estimate
};

/// The step at which a body's apparent place is sampled for the screen,
/// days: over 2027-2036 six-point interpolation stays within 12 arcseconds
/// of the library's place for Mercury (4 days), 54 for Venus (16), and 70
/// for the others (32 days; Mars the worst, the asteroids within 45, the
/// giant planets within 12). The elements are fitted on exact places.
double bodyStepDays(const ephemeris::BodyRecord& body);

/// Every occultation of the bodies seen from the sites whose first contact
/// (C1) falls in the span, ordered by C1, then by the site's place in the
/// list.
///
/// For each body its apparent place is sampled (bodyStepDays); with the
/// Moon of `moon` (geocentric, light time, unaberrated, km, TT) the
/// distance of the shadow axis from the Earth's centre is formed every day,
/// and every hour of the days where it may come within reach of the sites
/// (it changes by less than 0.80 Earth radii an hour), and each run of such
/// hours is searched for its minimum. A conjunction gets rough elements
/// from those places, which tell the sites that may see it; only then are
/// the exact places asked for, every hour of the fit, and the axis through
/// the centres fitted with the three cones of `ephemeris::shadowCone`: the
/// centre's, the outer (C1, C4) and the inner (C2, C3). A site sees the
/// occultation when the core finds contacts on the outer set; C2 and C3
/// come from the inner set when the disc is wholly covered there, the
/// centre's contacts from the centre's set.
///
/// Each event that `predict` (when given) accepts gets its prediction:
/// C1 and C4 as the immersion's and the emersion's, C2 and C3 in the disc.
std::vector<OccultationEvent> searchBodyOccultations(const ephemeris::Ephemeris& eph,
                                                     const BodySearchRequest& request,
                                                     const SampledTrack& moon,
                                                     const SampledTrack& sun,
                                                     const EventPredicate& predict = {});

}  // namespace ocultacoes::eventos
