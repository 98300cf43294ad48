#pragma once

#include <optional>

#include "elements/element_set.hpp"
#include "ephemeris/ephemeris.hpp"
#include "locais/site_result.hpp"
#include "sky/limb_profile.hpp"

namespace ocultacoes::locais {

/// The real limb at a site's two contacts; none where the site has no
/// contacts or no heights were given.
struct SiteLimb {
  std::optional<sky::LimbCorrection> immersion;  //
  std::optional<sky::LimbCorrection> emersion;   //
};

/// The real limb at the contacts of `result`, on `elements` whose T0 and
/// hours count from `dayJd` (the Julian day of 0 h UT of T0's day): the
/// Moon, the sidereal time, the obliquity and the nutation asked of `eph`
/// at each contact, the site's libration and the axis of the Moon's
/// rotation from sky::moonOrientation, the axis angle AA = PA - P, the
/// normal speed from the fundamental plane (sky::contactMotion), and the
/// limb's height and the shift of the instant from sky::limbCorrection.
SiteLimb siteLimb(const ephemeris::Ephemeris& eph, const sky::LimbGrid& grid,
                  const ElementSet& elements, double dayJd, const SiteResult& result);

}  // namespace ocultacoes::locais
