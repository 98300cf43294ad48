#include "eventos/track_elements.hpp"

#include <cmath>
#include <optional>

#include "elements/element_file.hpp"
#include "ephemeris/element_fit.hpp"

namespace ocultacoes::eventos {

namespace {

/// The Earth's rotation, degrees of sidereal time per day.
constexpr double kSiderealDegPerDay = 360.98564736629;

}  // namespace

TrackElements elementsFromTrack(const SampledTrack& moon, const ephemeris::Ephemeris& eph,
                                const ephemeris::StarRecord& star, const Conjunction& conjunction) {
  TrackElements out{};
  const ephemeris::ElementFitOptions options;
  double jc = conjunction.julianDayTt;
  ephemeris::FitEpoch epoch = ephemeris::fitEpochOf(jc);
  double t0Jd = epoch.jdDay + epoch.T0 / 24;
  double firstJd = t0Jd - options.halfSpanHours / 24;
  double lastJd = t0Jd + options.halfSpanHours / 24;

  // The star's place and the sidereal time on straight lines through their
  // values at the ends of T0 +- halfSpan: in those hours the place bends
  // away from its line by less than 0.001 arcseconds and the sidereal time
  // (the equation of the equinoxes) by less still, and four library calls
  // take the place of two at every sample.
  ephemeris::StarPlace firstPlace = eph.starPlace(star, firstJd);
  ephemeris::StarPlace lastPlace = eph.starPlace(star, lastJd);
  out.star = ephemeris::placeBetween(firstPlace, lastPlace, t0Jd);
  double firstSidereal = eph.siderealTimeDeg(firstJd);
  double turned = eph.siderealTimeDeg(lastJd) - firstSidereal;
  double expected = kSiderealDegPerDay * (lastJd - firstJd);
  turned += 360 * std::round((expected - turned) / 360);
  double rate = turned / (lastJd - firstJd);

  ephemeris::AxisSampler fromTrack = [&](double jdTt) {
    return ephemeris::axisFor(ephemeris::placeBetween(firstPlace, lastPlace, jdTt),
                              (1 / ephemeris::kEarthRadiusKm) * moon.at(jdTt), jdTt,
                              firstSidereal + rate * (jdTt - firstJd));
  };
  ephemeris::ElementFit fit = ephemeris::fitElementsFrom(
      fromTrack, eph, star,
      {jc, conjunction.minimumDistance, ephemeris::placeBetween(firstPlace, lastPlace, jc)}, options);
  out.elements = asWritten(fit.elements);
  out.dateJd = fit.jdDay;
  out.fitStartHours = fit.fitStart;
  out.fitEndHours = fit.fitEnd;
  return out;
}

ElementSet asWritten(const ElementSet& elements) {
  std::optional<ElementSet> read = parseElements(formatElementFile(elements));
  return read ? *read : elements;
}

}  // namespace ocultacoes::eventos
