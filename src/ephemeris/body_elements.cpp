/*
 * Finds when the axis through the Moon and a planet or asteroid passes nearest the Earth's centre,
 * and fits polynomial elements around that instant. One geometry routine serves both: the search
 * minimises its x and y, and the fit samples it over time. The shadow's cone is taken once, at the
 * closest approach, and held for the whole fit. Going the other way, the contact sets are rebuilt
 * from a stored radius and cone factor alone, with no ephemeris.
 */
#include "ephemeris/body_elements.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "ephemeris/ephemeris_error.hpp"
#include "sky/angles.hpp"
#include "sky/interval_minimum.hpp"

namespace ocultacoes::ephemeris {
namespace {

constexpr double kDegree = sky::kDegToRad;
using sky::normalisePositive;

// The axis without the sidereal time: the square of its distance from the
// Earth's centre, or far when the Moon is not between the Earth and the body.
double axisDistanceSquared(const Ephemeris& eph, const BodyRecord& body, double jdTt) {
  // The sidereal time enters only muDeg, which isn't read here, so 0 does.
  BodyAxisPoint p =
      bodyAxisFor(bodyPlace(eph, body, jdTt), body, eph.moonEarthRadii(jdTt), jdTt, 0);
  return p.moonZ > 0 ? p.axis.x * p.axis.x + p.axis.y * p.axis.y : 1e12;
}

}  // namespace

BodyAxisPoint bodyAxisFor(const BodyPlace& place, const BodyRecord& body, Vec3 moonEarthRadii,
                          double jdTt, double siderealDeg) {
  Vec3 moon = turnAsStar(place.direction, moonEarthRadii);
  // The axis runs from the Moon, not the Earth, to the body. At a finite distance the two
  // directions differ, so a and d below come from g and not from the body's own place.
  Vec3 toBody = place.distanceRadii * place.direction.apparent - moon;
  double separation = norm(toBody);
  Vec3 g = (1 / separation) * toBody;
  double a = std::atan2(g.y, g.x);
  double d = std::asin(g.z);
  Vec3 east{-std::sin(a), std::cos(a), 0};
  Vec3 north{-std::sin(d) * std::cos(a), -std::sin(d) * std::sin(a), std::cos(d)};
  BodyAxisPoint p;
  p.axis.jdTt = jdTt;
  p.axis.x = dot(moon, east);
  p.axis.y = dot(moon, north);
  p.axis.dDeg = d / kDegree;
  p.axis.muDeg = normalisePositive(siderealDeg - normalisePositive(a / kDegree));
  p.axis.moonDistance = norm(moon);
  p.moonZ = dot(moon, g);
  p.separation = separation;
  p.bodyRadiusRadii = body.radiusKm / kEarthRadiusKm;
  return p;
}

BodyAxisPoint bodyAxisAt(const Ephemeris& eph, const BodyRecord& body, double jdTt) {
  return bodyAxisFor(bodyPlace(eph, body, jdTt), body, eph.moonEarthRadii(jdTt), jdTt,
                     eph.siderealTimeDeg(jdTt));
}

ShadowCone shadowCone(const BodyAxisPoint& p, ShadowKind kind) {
  double s = kind == ShadowKind::Outer ? 1 : kind == ShadowKind::Inner ? -1 : 0;
  double sinF = (kMoonRadius + s * p.bodyRadiusRadii) / p.separation;
  double cosF = std::sqrt(1 - sinF * sinF);
  ShadowCone cone;
  cone.L0 = (p.moonZ * sinF + kMoonRadius) / cosF;
  cone.cone = sinF / cosF * 1e6;
  return cone;
}

BodyConjunction findBodyConjunction(const Ephemeris& eph, const BodyRecord& body, double jdTtNear) {
  // Local minima of the axis distance sampled every 6 h over a little more
  // than half a sidereal month on either side, each refined.
  constexpr double kStep = 0.25;
  const int count = static_cast<int>(std::ceil((kHalfSiderealMonthDays + 1) / kStep));
  eph.moonEarthRadii(jdTtNear);  // the instant asked for must be inside the files
  std::vector<double> distance;
  for (int i = -count; i <= count; ++i) {
    try {
      distance.push_back(axisDistanceSquared(eph, body, jdTtNear + i * kStep));
    } catch (const EphemerisError&) {
      // The NaN keeps index and time in step. Comparisons with it are false, so a sample beside a
      // gap is never taken for a minimum, and the bracket below has readable samples at both ends.
      distance.push_back(std::nan(""));
    }
  }
  std::optional<double> best;
  for (std::size_t i = 1; i + 1 < distance.size(); ++i) {
    // The uneven signs count two equal lowest samples once: in 5, 3, 3, 5 only the second 3
    // passes.
    if (!(distance[i] <= distance[i - 1] && distance[i] < distance[i + 1])) {
      continue;
    }
    if (distance[i] >= 1e12) {
      continue;
    }
    // Index count stands for jdTtNear itself, so count + 2 is half a day later.
    double centre = jdTtNear + (static_cast<double>(i) - count) * kStep;
    sky::GoldenBracket bracket =
        sky::goldenSection([&](double t) { return axisDistanceSquared(eph, body, t); },
                           centre - kStep, centre + kStep, 1e-8);  // about 1 ms
    double jd = (bracket.lo + bracket.hi) / 2;
    // Tested on the refined instant, since refining can move it up to a quarter of a day from the
    // sample and across the limit.
    if (std::fabs(jd - jdTtNear) > kHalfSiderealMonthDays) {
      continue;
    }
    if (best && std::fabs(jd - jdTtNear) >= std::fabs(*best - jdTtNear)) {
      continue;
    }
    best = jd;
  }
  if (!best) {
    throw EphemerisError(std::string("nenhuma conjunção da Lua com ") + body.name +
                         " a menos de meio mês sideral dentro dos arquivos de efemérides");
  }
  BodyConjunction c;
  c.jdTt = *best;
  c.place = bodyPlace(eph, body, c.jdTt);
  c.axis = bodyAxisAt(eph, body, c.jdTt);
  c.distance = std::hypot(c.axis.axis.x, c.axis.axis.y);
  return c;
}

std::string bodyTitle(const BodyRecord& body, const sky::CalendarDate& day) {
  return std::string("Ocultacao de ") + body.fileName + " " + sky::formatIsoDate(day);
}

const BodyRecord* bodyOfTitle(std::string_view title) {
  constexpr std::string_view kLead = "Ocultacao de ";
  std::size_t start = title.find_first_not_of(' ');
  // The npos test must come first: substr throws when it starts beyond the end, as it would for an
  // empty or all-blank title.
  if (start == std::string_view::npos || title.substr(start, kLead.size()) != kLead) {
    return nullptr;
  }
  std::string_view rest = title.substr(start + kLead.size());
  // The name ends at the next blank, or at the end of the title if there is none. What follows it
  // isn't checked.
  return findBody(rest.substr(0, rest.find(' ')));
}

ElementSet contactElements(const ElementSet& centre, const BodyRecord& body, ShadowKind kind) {
  // With a cone of 0, sin f is 0 and the divisions below would have no finite result.
  if (centre.cone <= 0) {
    return centre;
  }
  double f = std::atan(centre.cone / 1e6);
  // point.axis keeps its defaults, as shadowCone reads only the three fields set here.
  BodyAxisPoint point;
  point.separation = kMoonRadius / std::sin(f);
  point.moonZ = (centre.L0 * std::cos(f) - kMoonRadius) / std::sin(f);
  point.bodyRadiusRadii = body.radiusKm / kEarthRadiusKm;
  ShadowCone cone = shadowCone(point, kind);
  ElementSet set = centre;
  set.L0 = cone.L0;
  set.cone = cone.cone;
  return set;
}

std::optional<DiscElements> discElements(std::string_view title, const ElementSet& centre) {
  const BodyRecord* body = bodyOfTitle(title);
  // Written as !(c > 0) so that a NaN cone also gives no disc; contactElements' own test, c <= 0,
  // would let it through.
  if (body == nullptr || !(centre.cone > 0)) {
    return std::nullopt;
  }
  return DiscElements{body, contactElements(centre, *body, ShadowKind::Outer),
                      contactElements(centre, *body, ShadowKind::Inner)};
}

BodyElementFit fitBodyElements(const Ephemeris& eph, const BodyRecord& body, double jdTtNear,
                               ShadowKind kind, const ElementFitOptions& given) {
  BodyElementFit result;
  result.conjunction = findBodyConjunction(eph, body, jdTtNear);
  result.look = bodyLook(eph, body, result.conjunction.jdTt);
  ShadowCone cone = shadowCone(result.conjunction.axis, kind);
  ElementFitOptions options = given;
  // Set before the fit because fitElementsFrom also uses L0 to decide which samples lie within a
  // site's reach. Values the caller gave for these two are replaced.
  options.L0 = cone.L0;
  options.cone = cone.cone;
  // The day comes from the rounded epoch, not from the conjunction: a closest approach at 23:40 TT
  // rounds to hour 24, so T0 is 0 h and the title bears the next day.
  if (options.title.empty())
    options.title = bodyTitle(body, fitEpochOf(result.conjunction.jdTt).day);
  StarConjunction conjunction{result.conjunction.jdTt, result.conjunction.distance,
                              result.conjunction.place.direction};
  AxisSampler exact = [&](double jdTt) { return bodyAxisAt(eph, body, jdTt).axis; };
  // fitElementsFrom turns to this record only to make a title when the options have none, and one
  // is set by now.
  StarRecord named;
  named.name = body.fileName;
  result.fit = fitElementsFrom(exact, eph, named, conjunction, options);
  // Needs the finished fit: the residuals are measured over its fitStart to fitEnd, counted from
  // its jdDay.
  result.fit.residuals = measureResidualsFrom(exact, result.fit.elements, result.fit);
  result.fit.path = classifyPath(result.fit.elements);
  return result;
}

}  // namespace ocultacoes::ephemeris
