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

/// The step at which a body's apparent place is sampled for the search,
/// days: six-point interpolation then stays within 0.01 arcsecond of the
/// ephemeris for every body (a test checks it against the library).
double bodyStepDays(const ephemeris::BodyRecord& body);

/// Every occultation of the bodies seen from the sites whose first contact
/// (C1) falls in the span, ordered by C1, then by the site's place in the
/// list.
///
/// For each body its apparent place is sampled (bodyStepDays) and the
/// Earth's velocity every two days (for the aberration); with the Moon of
/// `moon` (geocentric, light time, unaberrated, km, TT) the distance of the
/// shadow axis from the Earth's centre is formed every hour, and every hour
/// in which it may come within reach of the sites (it changes by less than
/// 0.70 Earth radii an hour) is searched for its minimum. Each such
/// conjunction gets three elements sets, one fit of the axis through the
/// centres with the three cones of `ephemeris::shadowCone`: the centre's,
/// the outer (C1, C4) and the inner (C2, C3). A site sees the occultation
/// when the core finds contacts on the outer set; C2 and C3 come from the
/// inner set when the disc is wholly covered there, the centre's contacts
/// from the centre's set.
///
/// Each event that `predict` (when given) accepts gets its prediction:
/// C1 and C4 as the immersion's and the emersion's, C2 and C3 in the disc.
std::vector<OccultationEvent> searchBodyOccultations(const ephemeris::Ephemeris& eph,
                                                     const BodySearchRequest& request,
                                                     const SampledTrack& moon,
                                                     const SampledTrack& sun,
                                                     const EventPredicate& predict = {});

}  // namespace ocultacoes::eventos
