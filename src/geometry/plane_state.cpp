#include "geometry/plane_state.hpp"

#include <cmath>

#include "geometry/altitude.hpp"
#include "geometry/constants.hpp"

namespace ocultacoes {

PlaneState evaluatePlane(const ElementSet& e, const ObserverSite& site, double t) {
  PlaneState p{};
  p.t = t;

  // Declination and local hour angle of the shadow axis.
  p.d = quadraticAt(e.d0, e.d1, 0, t) * DR;
  p.cosD = std::cos(p.d);
  p.sinD = std::sin(p.d);
  p.H = hourAngleDeg(e, site.longitude, t) * DR;
  p.cosH = std::cos(p.H);
  p.sinH = std::sin(p.H);

  // Altitude and the scale factor, which multiplies the site coordinates.
  Altitude alt = starAltitude(site.latRad, p.sinD, p.cosD, p.cosH);
  p.altitudeDefined = alt.defined;
  p.sinAlt = alt.sinAlt;
  p.trueAlt = alt.trueAlt;
  p.refraction = alt.refraction;
  p.apparentAlt = alt.apparentAlt;
  p.scale = altitudeScale(p.trueAlt);

  // Shadow axis and site on the fundamental plane.
  p.x = quadraticAt(e.x0, e.x1, e.x2, t);
  p.y = quadraticAt(e.y0, e.y1, e.y2, t);
  double f = p.scale;
  p.xi = f * (p.sinH * site.rhoCosPhi);
  p.eta = f * (p.cosD * site.rhoSinPhi - p.sinD * site.rhoCosPhi * p.cosH);
  p.zeta = f * (p.sinD * site.rhoSinPhi + p.cosD * site.rhoCosPhi * p.cosH);

  p.L = e.L0 - (e.cone * p.zeta) / 1000000;
  p.u = p.x - p.xi;
  p.v = p.y - p.eta;

  // Rates: the site's from the Earth's rotation and the axis' change of
  // declination; the shadow axis' from its polynomials.
  p.xiDot = site.rhoCosPhi * kRateFactor * e.mu1 * p.cosH;
  p.etaDot = (p.xi * e.mu1 * p.sinD - e.d1 * p.zeta) * kRateFactor;
  p.xDot = quadraticAt(e.x1, 2 * e.x2, 0, t);
  p.yDot = quadraticAt(e.y1, 2 * e.y2, 0, t);

  p.a = p.xDot - p.xiDot;
  p.b = p.yDot - p.etaDot;
  p.nSquared = p.a * p.a + p.b * p.b;
  p.n = std::sqrt(p.nSquared);
  p.m = (p.b * p.u - p.v * p.a) / (p.L * p.n);
  return p;
}

double hourAngleDeg(const ElementSet& e, double longitudeWestDeg, double t) {
  return (quadraticAt(e.mu0, e.mu1, 0, t) - longitudeWestDeg) - e.deltaT / 239.345;
}

double closestApproachStep(const PlaneState& p) {
  return -(p.a * p.u + p.b * p.v) / p.nSquared;
}

}  // namespace ocultacoes
