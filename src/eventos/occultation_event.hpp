#pragma once

#include <memory>
#include <optional>
#include <string>

#include "companion/coordinates.hpp"
#include "eventos/prediction_record.hpp"
#include "sky/sky_geometry.hpp"
#include "sky/visibility.hpp"

namespace ocultacoes::eventos {

using sky::Limb;
using sky::Phase;

/// One contact (immersion or emersion) as an observer sees it.
struct ContactView {
  double julianDayUt;       // instant, Julian day on the UT scale
  double positionAngle;     // AP of the star on the Moon's limb, degrees from north through east
  double starAltitude;      // apparent (refracted) altitude of the star, degrees
  double sunAltitude;       // true altitude of the Sun's centre, degrees
  Limb limb;                // dark or bright limb of the Moon
  double trueStarAltitude;  // true (geometric) altitude of the star, degrees
  sky::ContactVisibility visibility = {};  // how faint a star the search's telescope shows there
};

struct ConjunctionElements;

/// The disc of a planet or asteroid behind the Moon: its four contacts and
/// how it looks. The event's immersion and emersion are C1 and C4.
struct DiscEvent {
  std::string body;                   // Portuguese name ("Saturno")
  double diameterArcsec;              // apparent diameter of the disc (equatorial)
  double magnitude;                   // apparent visual magnitude
  double bodyIlluminatedFraction;     // of the body's disc, 0..1
  double phaseAngleDeg;               // Sun - body - Earth, degrees
  double distanceAu;                  // geocentric distance, au
  double moonSemidiameterArcsec;      // the Moon's, geocentric, at the conjunction
  std::optional<ContactView> second;  // C2: the disc wholly covered; none for a partial one
  std::optional<ContactView> third;   // C3: the disc begins to reappear
  std::optional<ContactPrediction> secondPrediction;  // filled with the event's prediction
  std::optional<ContactPrediction> thirdPrediction;   //
  std::optional<double> centreDisappearance;          // the centre's contacts, Julian day (UT);
  std::optional<double> centreReappearance;           // none where the centre is not covered
  bool rings;  // Saturn: the rings reach beyond the disc contacts
};

/// One occultation of one star seen from one site.
struct OccultationEvent {
  std::string star;  // the catalogue's name, else its Bayer designation ("Regulus", "delta Cnc")
  std::string
      designation;        // Bayer designation ("alpha Leo"), empty when none or the same as `star`
  std::string starLabel;  // both together for reading ("Regulus (alpha Leo)")
  std::string greekStar;  // `star` with the Greek letter itself ("ψ Sgr"), for HTML
  std::string greekDesignation;    // `designation` so written ("α Leo")
  double magnitude;                // visual magnitude
  const companion::GeoSite* site;  // the site, in the search's list of sites
  std::shared_ptr<const ConjunctionElements> conjunction;  // its star's conjunction and elements
  ContactView immersion;                                   //
  ContactView emersion;                                    //
  double illuminatedFraction;  // of the Moon's disc at the closest approach, 0..1
  Phase phase;                 // waxing or waning
  double m;                // closest approach, shadow radii (> 0 north of the path's centre line)
  double durationSeconds;  // emersion minus immersion, seconds
  EventPrediction prediction;     // filled for the events shown (predictEvent)
  std::optional<DiscEvent> disc;  // a planet or asteroid: C1 and C4 are immersion and emersion
};

}  // namespace ocultacoes::eventos
