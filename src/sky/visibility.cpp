#include "sky/visibility.hpp"

#include <algorithm>
#include <cmath>

namespace ocultacoes::sky {

namespace {

// The eye (Hecht 1947; Schaefer 1990).
constexpr double kNightC1 = 1.584893192461114e-10;  // 10^-9.8 foot-candles
constexpr double kNightC2 = 1.258925411794167e-02;  // 10^-1.9 per nL
constexpr double kDayC1 = 4.466835921509635e-09;    // 10^-8.35 foot-candles
constexpr double kDayC2 = 1.258925411794167e-06;    // 10^-5.9 per nL
constexpr double kMagnitudeOfFootCandle = -16.57;   // m = -16.57 - 2.5 log10 I
constexpr double kMonocularFactor = 1.41;           // one eye's threshold over two eyes'
/// The exponent of the power mean that joins the two visions: chosen.
constexpr double kVisionJoin = 4;
constexpr double kEyePupilMm = 7;  // dark-adapted pupil (Schaefer 1990)
/// The observer's loss against the formulas' ideal eye (experience, seeing
/// spreading the star, ageing): chosen, magnitudes.
constexpr double kObserverLoss = 1.822;

// The atmosphere.
/// Extinction in V, magnitudes per airmass: chosen, a clear site.
constexpr double kExtinction = 0.16;

// The sky (chosen so that the sky part follows the library's limit).
constexpr double kNightSkyZenith = 21.749;  // V mag/arcsec^2, moonless sky at the zenith
/// The twilight sky as two laws in the Sun's altitude h (degrees), each
/// mu = a - s h: the deep twilight and the bright one near sunset.
constexpr double kDeepTwilightAt0 = 15.651;    // V mag/arcsec^2
constexpr double kDeepTwilightSlope = 0.289;   // mag per degree
constexpr double kBrightTwilightAt0 = 1.712;   // V mag/arcsec^2
constexpr double kBrightTwilightSlope = 2.47;  // mag per degree
/// The day sky the twilight levels off at (V mag/arcsec^2).
constexpr double kDaySky = 2.213;

// The Moon.
constexpr double kMoonRadiusKm = 1737.4;  // mean radius (IAU)
constexpr double kMoonColourBV = 0.92;    // B - V of moonlight (Allen, section 65)
/// How far from the Moon's colour a star's colour must be to stand out at
/// the bright limb (magnitudes of B - V), and the penalty of a star of the
/// Moon's own colour there (magnitudes): chosen.
constexpr double kColourWidth = 0.8;
constexpr double kColourPenalty = 0.5;
/// The share of the sunlit surface's brightness on the star's image at a
/// bright-limb contact: chosen (the seeing disc lies on the lit limb).
constexpr double kBrightLimbCover = 1.0;
/// Seeing, FWHM, arcseconds: chosen, an ordinary night.
constexpr double kSeeingArcsec = 2.0;
/// The aureole's coefficient c of c/r^2 per square arcsecond: chosen.
constexpr double kAureole = 3e-7;
/// The least contrast (disc over background) at which the eye sees a
/// planet's disc, chosen: Blackwell (1946, JOSA 36, 624) finds 0.01 for a
/// target of half a degree and more (a planet's disc at a telescope's
/// magnification) at daylight luminances, for 50 % detection at leisure;
/// doubled for a disc that must be seen for sure in the seconds of its
/// contacts.
constexpr double kDiscContrast = 0.02;
/// The day sky behind a planet's disc, V mag/arcsec^2, chosen: the bright
/// end of the 4-6 a clear sky has some tens of degrees from the Sun (about
/// 2,700 cd/m^2). kDaySky, two magnitudes brighter, carries the point
/// source's calibration (the star's light spread by seeing and lost to the
/// eye at once) and is not a surface brightness to compare a surface with.
constexpr double kDiscDaySky = 4.0;

/// mag/arcsec^2 to nL (Garstang 1986).
double nanolamberts(double mu) {
  return 34.08 * std::exp(20.7233 - 0.92104 * mu);
}

/// The airmass of Krisciunas & Schaefer at an altitude, which their model
/// takes both for the light scattered into the sky and for the extinction
/// of the Moon's light: 1 at the zenith, 5 at the horizon.
double scatteringAirmass(double altitudeDeg) {
  double z = (90 - std::max(altitudeDeg, 0.0)) * kDegToRad;
  double s = std::sin(z);
  return 1 / std::sqrt(1 - 0.96 * s * s);
}

/// 1 - 10^(-0.4 k X): the share of the light a path of airmass X scatters.
double scattered(double x) {
  return 1 - std::pow(10.0, -0.4 * kExtinction * x);
}

double phaseAngleOf(double illuminatedFraction) {
  return std::acos(std::clamp(2 * illuminatedFraction - 1, -1.0, 1.0)) * kRadToDeg;
}

}  // namespace

Telescope telescopeOf(double apertureMm) {
  return {apertureMm, apertureMm / 2, 0.8};
}

double moonSemidiameter(double distanceKm) {
  return std::asin(std::min(1.0, kMoonRadiusKm / distanceKm)) * kArcsecondsPerRadian;
}

ContactSky contactSkyOf(Vec3 moonKm, Vec3 sunKm, Vec3 observerKm, double latitudeDeg,
                        double localSiderealDeg, double sunAltitudeDeg, double starAltitudeDeg,
                        double positionAngleDeg, std::optional<double> colourBV) {
  Vec3 topocentric = moonKm - observerKm;
  double raDeg = std::atan2(topocentric.y, topocentric.x) * kRadToDeg;
  double decDeg = std::asin(std::clamp(topocentric.z / norm(topocentric), -1.0, 1.0)) * kRadToDeg;
  double brightLimb = brightLimbPositionAngle(moonKm, sunKm, observerKm);
  return {sunAltitudeDeg,
          starAltitudeDeg,
          trueAltitude(raDeg, decDeg, latitudeDeg, localSiderealDeg),
          illuminatedFraction(phaseAngle(moonKm, sunKm, observerKm)),
          moonSemidiameter(norm(topocentric)),
          positionAngleDeg,
          brightLimb,
          limbAt(positionAngleDeg, brightLimb),
          colourBV};
}

double apertureLimit(double apertureMm) {
  return 2 + 5 * std::log10(apertureMm);
}

namespace {

/// skyBrightness with the day sky the twilight levels off at, V
/// mag/arcsec^2.
double skyWithDayLevel(double sunAltitudeDeg, double starAltitudeDeg, double daySky) {
  double x = scatteringAirmass(starAltitudeDeg);
  double night = nanolamberts(kNightSkyZenith) * std::pow(10.0, -0.4 * kExtinction * (x - 1)) * x;
  double h = sunAltitudeDeg;
  double twilight = (nanolamberts(kDeepTwilightAt0 - kDeepTwilightSlope * h) +
                     nanolamberts(kBrightTwilightAt0 - kBrightTwilightSlope * h)) *
                    scattered(x) / scattered(1);
  // Levelled off at the day sky, smoothly: the harmonic sum of the two.
  double day = nanolamberts(daySky);
  return night + twilight * day / (twilight + day);
}

}  // namespace

double skyBrightness(double sunAltitudeDeg, double starAltitudeDeg) {
  return skyWithDayLevel(sunAltitudeDeg, starAltitudeDeg, kDaySky);
}

double moonlitSky(double illuminatedFraction, double moonAltitudeDeg, double starAltitudeDeg) {
  if (moonAltitudeDeg < 0) {
    return 0;
  }
  double a = phaseAngleOf(illuminatedFraction);
  double moon = std::pow(10.0, -0.4 * (3.84 + 0.026 * a + 4e-9 * std::pow(a, 4)));
  // The star is at the Moon: rho about a quarter of a degree, where the
  // aerosol term is flat.
  double rho = 0.25;
  double c = std::cos(rho * kDegToRad);
  double f = std::pow(10.0, 5.36) * (1.06 + c * c) + std::pow(10.0, 6.15 - rho / 40);
  return f * moon * std::pow(10.0, -0.4 * kExtinction * scatteringAirmass(moonAltitudeDeg)) *
         scattered(scatteringAirmass(starAltitudeDeg));
}

double sunlitSurfaceBrightness(double illuminatedFraction, double semidiameterArcsec) {
  double f = std::max(illuminatedFraction, 1e-4);
  double a = phaseAngleOf(f);
  double magnitude = -12.73 + 0.026 * a + 4e-9 * std::pow(a, 4);
  return magnitude + 2.5 * std::log10(kPi * semidiameterArcsec * semidiameterArcsec * f);
}

double limbGlareFraction(double distanceArcsec, double illuminatedFraction,
                         double semidiameterArcsec) {
  double d = std::max(distanceArcsec, 0.0);
  double halo = 0.5 * std::pow(1 + d / kSeeingArcsec, -4);
  double width = 2 * semidiameterArcsec * std::clamp(illuminatedFraction, 0.0, 1.0);
  double aureole = kAureole * kPi * std::log1p(width / (d + kSeeingArcsec));
  return halo + aureole;
}

double terminatorDistance(double positionAngleDeg, double brightLimbAngleDeg,
                          double illuminatedFraction, double semidiameterArcsec) {
  double alpha = (positionAngleDeg - brightLimbAngleDeg) * kDegToRad;
  double px = std::cos(alpha);
  double py = std::sin(alpha);
  if (px >= 0) {
    return 0;
  }
  // The terminator in units of the radius, x toward the bright limb:
  // (b cos beta, sin beta), beta in [-90, 90] degrees, b = 1 - 2 f.
  double b = 1 - 2 * std::clamp(illuminatedFraction, 0.0, 1.0);
  auto distance2 = [&](double beta) {
    double dx = b * std::cos(beta) - px;
    double dy = std::sin(beta) - py;
    return dx * dx + dy * dy;
  };
  constexpr int kSamples = 32;
  double step = kPi / kSamples;
  int best = 0;
  for (int i = 1; i <= kSamples; ++i) {
    if (distance2(-kPi / 2 + i * step) < distance2(-kPi / 2 + best * step)) {
      best = i;
    }
  }
  double lo = std::max(-kPi / 2, -kPi / 2 + (best - 1) * step);
  double hi = std::min(kPi / 2, -kPi / 2 + (best + 1) * step);
  constexpr double kGolden = 0.6180339887498949;
  double x1 = hi - kGolden * (hi - lo);
  double x2 = lo + kGolden * (hi - lo);
  double f1 = distance2(x1);
  double f2 = distance2(x2);
  for (int i = 0; i < 30; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = distance2(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = distance2(x2);
    }
  }
  double d2 = std::min({f1, f2, distance2(-kPi / 2 + best * step)});
  return std::sqrt(d2) * semidiameterArcsec;
}

double telescopicLimit(double backgroundNl, double starAltitudeDeg, const Telescope& telescope) {
  double d = telescope.apertureMm;
  double exitPupil = d / telescope.magnification;
  double gain = telescope.transmission *
                std::pow(std::min(d, telescope.magnification * kEyePupilMm), 2) /
                (kEyePupilMm * kEyePupilMm);
  double dimming = telescope.transmission * std::min(1.0, std::pow(exitPupil / kEyePupilMm, 2));
  double b = backgroundNl * dimming;
  double night = kNightC1 * std::pow(1 + std::sqrt(kNightC2 * b), 2);
  double day = kDayC1 * std::pow(1 + std::sqrt(kDayC2 * b), 2);
  // The more sensitive of the two visions, joined smoothly (a power mean
  // that is the lower threshold but within 0.19 mag of where they cross).
  double threshold =
      std::pow(std::pow(night, -kVisionJoin) + std::pow(day, -kVisionJoin), -1 / kVisionJoin) *
      kMonocularFactor;
  double limit = kMagnitudeOfFootCandle - 2.5 * std::log10(threshold) + 2.5 * std::log10(gain) -
                 kExtinction * scatteringAirmass(starAltitudeDeg) - kObserverLoss;
  return std::min(limit, apertureLimit(d));
}

double skyLimit(double sunAltitudeDeg, double starAltitudeDeg, const Telescope& telescope) {
  return telescopicLimit(skyBrightness(sunAltitudeDeg, starAltitudeDeg), starAltitudeDeg,
                         telescope);
}

int visibilityCode(double margin) {
  if (!(margin >= 0)) {
    return 0;
  }
  return static_cast<int>(std::min(9.0, 1 + std::floor(2 * margin)));
}

namespace {

/// The background at a point `beyondArcsec` off the limb at the contact, on
/// the side away from the Moon's centre, nL as the observer sees it: the
/// sky (levelling off at `daySky`, V mag/arcsec^2), the moonlit sky and the sunlit part's light
/// there (on the bright limb at 0, the sunlit surface itself, kBrightLimbCover of it).
struct Background {
  double nanolamberts;
  double terminatorDistanceArcsec;  // from the contact to the nearest sunlit point
};

Background backgroundAt(const ContactSky& c, double beyondArcsec, double daySky) {
  double s = c.moonSemidiameterArcsec;
  double lit = sunlitSurfaceBrightness(c.illuminatedFraction, s);
  // The sunlit surface as the observer sees it, through the Moon's airmass.
  double litNl =
      nanolamberts(lit) * std::pow(10.0, -0.4 * kExtinction * scatteringAirmass(c.moonAltitudeDeg));
  Background b{0, 0};
  double limbLight = 0;
  if (c.limb == Limb::Bright) {
    limbLight = beyondArcsec > 0 ? litNl * limbGlareFraction(beyondArcsec, c.illuminatedFraction, s)
                                 : kBrightLimbCover * litNl;
  } else {
    b.terminatorDistanceArcsec =
        terminatorDistance(c.positionAngleDeg, c.brightLimbAngleDeg, c.illuminatedFraction, s);
    limbLight = litNl * limbGlareFraction(b.terminatorDistanceArcsec + beyondArcsec,
                                          c.illuminatedFraction, s);
  }
  b.nanolamberts = skyWithDayLevel(c.sunAltitudeDeg, c.starAltitudeDeg, daySky) +
                   moonlitSky(c.illuminatedFraction, c.moonAltitudeDeg, c.starAltitudeDeg) +
                   limbLight;
  return b;
}

}  // namespace

ContactVisibility estimateContact(const ContactSky& c, double magnitude,
                                  const Telescope& telescope) {
  ContactVisibility v{};
  double colourLoss = 0;
  if (c.limb == Limb::Bright) {
    double difference = (c.colourBV ? *c.colourBV : kMoonColourBV) - kMoonColourBV;
    colourLoss =
        kColourPenalty * std::exp(-(difference * difference) / (kColourWidth * kColourWidth));
  }
  Background b = backgroundAt(c, 0, kDaySky);
  v.terminatorDistanceArcsec = b.terminatorDistanceArcsec;
  v.limitingMagnitude = telescopicLimit(b.nanolamberts, c.starAltitudeDeg, telescope) - colourLoss;
  v.margin = v.limitingMagnitude - magnitude;
  v.code = visibilityCode(v.margin);
  return v;
}

double discSurfaceBrightness(const DiscLook& disc) {
  double r = disc.diameterArcsec / 2;
  double area = kPi * r * r * std::clamp(disc.illuminatedFraction, 1e-4, 1.0);
  return disc.magnitude + 2.5 * std::log10(std::max(area, 1e-12));
}

ContactVisibility estimateDiscContact(const ContactSky& c, const DiscLook& disc,
                                      const Telescope& telescope) {
  double r = disc.diameterArcsec / 2;
  // As a point: the disc's light within the seeing disc, at the limb.
  double pointMagnitude =
      disc.magnitude + (r > kSeeingArcsec ? 5 * std::log10(r / kSeeingArcsec) : 0.0);
  ContactVisibility v = estimateContact(c, pointMagnitude, telescope);
  double margin = v.margin;
  // As a surface: the disc's brightness, through its airmass, against the
  // background at its centre, one radius off the limb.
  if (r > kSeeingArcsec) {
    double surface = nanolamberts(discSurfaceBrightness(disc)) *
                     std::pow(10.0, -0.4 * kExtinction * scatteringAirmass(c.starAltitudeDeg));
    Background b = backgroundAt(c, r, kDiscDaySky);
    margin = std::max(margin, 2.5 * std::log10(surface / (kDiscContrast * b.nanolamberts)));
  }
  v.margin = margin;
  v.limitingMagnitude = disc.magnitude + margin;
  v.code = visibilityCode(margin);
  return v;
}

}  // namespace ocultacoes::sky
