#include "eventos/track_elements.hpp"

#include <cmath>

#include "ephemeris/element_fit.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::eventos {

using sky::kRadToDeg;

namespace {

/// The Earth's rotation, degrees of sidereal time per day.
constexpr double kSiderealDegPerDay = 360.98564736629;

}  // namespace

FitSpan fitSpanOf(const ScreenedConjunction& conjunction) {
  const ephemeris::ElementFitOptions options;
  ephemeris::FitEpoch epoch = ephemeris::fitEpochOf(conjunction.julianDayTt);
  double t0Jd = epoch.jdDay + epoch.T0 / 24;
  return {t0Jd - options.halfSpanHours / 24, t0Jd + options.halfSpanHours / 24};
}

double elementsDeltaT(const ephemeris::Ephemeris& eph, double jdTt) {
  // As the elements tool keeps the library's prediction.
  return std::round(eph.deltaTSeconds(jdTt - eph.deltaTSeconds(jdTt) / 86400) * 1000) / 1000;
}

TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star,
                                const ScreenedConjunction& conjunction, const FitInputs& inputs) {
  TrackElements out{};
  ephemeris::ElementFitOptions options;
  options.deltaTSeconds = inputs.deltaTSeconds;
  double jc = conjunction.julianDayTt;
  ephemeris::FitEpoch epoch = ephemeris::fitEpochOf(jc);
  double t0Jd = epoch.jdDay + epoch.T0 / 24;
  FitSpan span = fitSpanOf(conjunction);

  // The star's place and the sidereal time on straight lines through their
  // values at the ends of T0 +- halfSpan: in those hours the place bends
  // away from its line by less than 0.001 arcseconds and the sidereal time
  // (the equation of the equinoxes) by less still, and four library calls
  // take the place of two at every sample.
  const ephemeris::StarPlace& firstPlace = inputs.firstPlace;
  const ephemeris::StarPlace& lastPlace = inputs.lastPlace;
  out.star = ephemeris::placeBetween(firstPlace, lastPlace, t0Jd);
  double firstSidereal = inputs.firstSiderealDeg;
  double turned = inputs.lastSiderealDeg - firstSidereal;
  double expected = kSiderealDegPerDay * (span.lastJd - span.firstJd);
  turned += 360 * std::round((expected - turned) / 360);
  double rate = turned / (span.lastJd - span.firstJd);

  // The axis as ephemeris::axisFor forms it from ephemeris::placeBetween,
  // with the fundamental plane's east and north taken from the apparent
  // direction itself rather than from its right ascension and declination
  // (the same vectors, without their sines and cosines).
  const double span0 = firstPlace.jdTt;
  const double spanLength = lastPlace.jdTt - firstPlace.jdTt;
  ephemeris::AxisSampler fromTrack = [&](double jdTt) {
    double f = (jdTt - span0) / spanLength;
    ephemeris::StarPlace place;
    place.unaberrated =
        unit(firstPlace.unaberrated + f * (lastPlace.unaberrated - firstPlace.unaberrated));
    ephemeris::Vec3 p = unit(firstPlace.apparent + f * (lastPlace.apparent - firstPlace.apparent));
    place.apparent = p;
    ephemeris::Vec3 moonTurned =
        ephemeris::turnAsStar(place, (1 / ephemeris::kEarthRadiusKm) * moon.at(jdTt));
    double rho = std::sqrt(p.x * p.x + p.y * p.y);
    ephemeris::Vec3 east{-p.y / rho, p.x / rho, 0};
    ephemeris::Vec3 north{-p.z * p.x / rho, -p.z * p.y / rho, rho};
    double raDeg = std::atan2(p.y, p.x) * kRadToDeg;
    ephemeris::AxisPoint axis;
    axis.jdTt = jdTt;
    axis.x = dot(moonTurned, east);
    axis.y = dot(moonTurned, north);
    axis.dDeg = std::asin(p.z) * kRadToDeg;
    double mu = firstSidereal + rate * (jdTt - span.firstJd) - (raDeg < 0 ? raDeg + 360 : raDeg);
    axis.muDeg = mu - 360 * std::floor(mu / 360);
    axis.moonDistance = norm(moonTurned);
    return axis;
  };
  ephemeris::ElementFit fit = ephemeris::fitElementsFrom(
      fromTrack, eph, star,
      {jc, conjunction.minimumDistance, ephemeris::placeBetween(firstPlace, lastPlace, jc)},
      options);
  out.elements = fit.elements;
  out.dateJd = fit.jdDay;
  out.fitStartHours = fit.fitStart;
  out.fitEndHours = fit.fitEnd;
  return out;
}

TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star,
                                const ScreenedConjunction& conjunction) {
  FitSpan span = fitSpanOf(conjunction);
  FitInputs inputs{eph.starPlace(star, span.firstJd), eph.starPlace(star, span.lastJd),
                   eph.siderealTimeDeg(span.firstJd), eph.siderealTimeDeg(span.lastJd),
                   elementsDeltaT(eph, conjunction.julianDayTt)};
  return elementsFromTrack(moon, eph, star, conjunction, inputs);
}

}  // namespace ocultacoes::eventos
