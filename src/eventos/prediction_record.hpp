#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/limb_angles.hpp"
#include "sky/limb_profile.hpp"

namespace ocultacoes::eventos {

using sky::LimbCorrection;

/// What an observer plans one contact from, beyond its instant and PA.
struct ContactPrediction {
  double vertexAngle;         // AV, degrees from the zenith direction (as the calculator gives it)
  double brightLimbAngle;     // chi: position angle of the bright limb's midpoint, degrees
  double cuspAngle;           // AC, degrees -90..90 from the nearer cusp, > 0 on the dark half
  char cusp;                  // 'N' or 'S': that cusp is the northern or the southern one
  double axisPositionAngle;   // P: position angle of the Moon's axis of rotation, degrees
  double axisAngle;           // AA = PA - P, degrees 0..360
  double librationLongitude;  // topocentric, optical + physical, degrees
  double librationLatitude;   // topocentric, optical + physical, degrees
  double moonAltitude;        // apparent (refracted) altitude of the Moon's centre, degrees
  double moonAzimuth;         // azimuth of the Moon, degrees from north through east
  std::optional<double>
      coefficientA;  // minutes of time per degree of site longitude east; none for a graze
  std::optional<double>
      coefficientB;  // minutes of time per degree of site latitude north; none for a graze
  double
      normalSpeed;  // the star's speed relative to the limb along its normal, arcseconds per second
  double contactAngle;  // between the relative motion and the limb normal, degrees (0 head-on, 90
                        // grazing)
  std::optional<LimbCorrection> limb;  // none when no heights of the limb were given
};

/// The contacts of a double star's companion at the site: another
/// component of the system that the catalogue lists as a star of its own,
/// solved from its own place, else a star at the primary's place offset by
/// the pair's (rho, theta).
struct CompanionContacts {
  bool occulted;                    // the companion is occulted at the site too
  double immersionJdUt;             // its disappearance, Julian day (UT)
  double emersionJdUt;              // its reappearance
  double immersionStepSeconds;      // its disappearance minus the primary's, seconds
  double emersionStepSeconds;       // its reappearance minus the primary's, seconds
  std::optional<double> magnitude;  // its V, when known
  std::string component = {};       // its letter when the catalogue lists it ("B"), else empty
};

/// A step between the contacts of two stars shorter than this the eye
/// cannot separate (seconds).
inline constexpr double kUnresolvedStepSeconds = 0.04;

/// The nearest limit line of the path at the site's height.
struct LimitNotice {
  LimitSide side;     // northern (m = +1) or southern (m = -1) limit
  double distanceKm;  // from the site to its nearest point on the line
  double azimuthDeg;  // direction from the site to that point, degrees from north through east
};

/// What an observer plans one occultation from, beyond its contacts.
struct EventPrediction {
  double deltaTSeconds;                       // TT - UT used by the elements
  double raJ2000Deg;                          // the star's catalogue place (ICRS, J2000.0), degrees
  double decJ2000Deg;                         //
  int hip;                                    // catalogue numbers, 0 when unknown
  int sao;                                    //
  int hd;                                     //
  int hr;                                     //
  std::string component;                      // of a multiple star, empty when none
  bool doubleStar;                            //
  std::string variableType;                   // empty when not variable
  std::string spectralType;                   // MK type as catalogued, empty when unknown
  std::optional<double> bMinusV;              // B-V colour index, magnitudes
  std::optional<double> variableMaxMag;       // a variable's brightest V (GCVS)
  std::optional<double> variableMinMag;       // its faintest V
  bool variableMinIsLimit;                    // it goes fainter than variableMinMag
  std::string wds;                            // WDS designation of the pair, empty when none
  std::string discoverer;                     // the pair's discoverer code ("β 127"), may be empty
  int wdsYear;                                // year of the pair's measure, 0 when unknown
  std::optional<double> wdsThetaDeg;          // companion's position angle, degrees N through E
  std::optional<double> wdsRhoArcsec;         // separation, arcseconds
  std::vector<CompanionContacts> companions;  // the system's other components the catalogue
                                              // lists, by letter; else the pair's companion
                                              // when near enough; else none
  std::string otherComponent;                 // the letters of those listed components ("B", "BC")
  double elongationDeg;                       // geocentric angle Sun - Moon at the closest approach
  double maximumJdUt;                         // closest approach, Julian day (UT)
  double maximumM;                            // m there, shadow radii (> 0 north)
  std::optional<LimitNotice> limit;           // the nearest limit line when within kLimitNoticeKm
  bool grazing;                               // that limit within kGrazingKm
  ContactPrediction immersion;                //
  ContactPrediction emersion;                 //
};

/// A limit line this near a site is reported (km).
inline constexpr double kLimitNoticeKm = 100;
/// A limit line this near makes the event a graze (km).
inline constexpr double kGrazingKm = 5;

}  // namespace ocultacoes::eventos
