#include "mapa/graze_profile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "companion/markup.hpp"
#include "geometry/plane_state.hpp"
#include "limits/limit_walk.hpp"
#include "local/local_circumstances.hpp"
#include "sky/angles.hpp"
#include "sky/limb_profile.hpp"
#include "sky/sky_geometry.hpp"

namespace ocultacoes::mapa {

namespace {

constexpr double kEarthRadiusKm = 6378.140;  // the elements' unit of length
constexpr double kSmoothMoonRadiusKm = 0.2725076 * kEarthRadiusKm;
constexpr int kSamples = 2001;
constexpr double kBandKm = 0.1;
constexpr double kReachKm = 8;  // how far short of the limit the smooth limb falls at the ends

/// North-south km per degree of latitude on the ellipsoid at `latitudeDeg`.
double kmPerDegreeNorth(double latitudeDeg) {
  return 111.13295 - 0.55982 * std::cos(2 * latitudeDeg * sky::kDegToRad);
}

/// The smooth limit's latitude at a longitude, or none.
std::optional<double> limitLatitude(const ElementSet& e, double signM, double heightMetres,
                                    double longitudeEastDeg) {
  LimitLine line(e, signM, heightMetres);
  LimitRow row = line.at(-longitudeEastDeg);
  if (row.outcome != LimitRowOutcome::Point) return std::nullopt;
  return row.latitude;
}

ObserverSite siteAt(double latitudeDeg, double longitudeEastDeg, double heightMetres) {
  return companion::toObserverSite(
      companion::GeoSite{"", latitudeDeg, longitudeEastDeg, heightMetres});
}

/// The limb's height (km) at an axis angle, from a profile sampled every
/// `step` degrees from `first`.
struct SampledLimb {
  double first, step;
  std::vector<double> km;
  double at(double axisAngleDeg) const {
    double x = (sky::normalisePositive(axisAngleDeg - first)) / step;
    auto i = static_cast<std::size_t>(std::clamp(std::floor(x), 0.0, km.size() - 2.0));
    double f = std::clamp(x - static_cast<double>(i), 0.0, 1.0);
    return km[i] + f * (km[i + 1] - km[i]);
  }
};

double axisAngleOf(const PlaneState& p, double axisPositionAngleDeg) {
  return sky::normalisePositive(std::atan2(-p.u, -p.v) * sky::kRadToDeg - axisPositionAngleDeg);
}

}  // namespace

std::optional<GrazeProfile> grazeProfile(const ElementSet& e, const sky::LimbGrid& grid,
                                         const GrazeSkyAt& skyAt, double latitudeDeg,
                                         double longitudeEastDeg, double heightMetres,
                                         const std::vector<companion::GeoSite>& sites) {
  // The limit nearer the given latitude.
  std::optional<double> north = limitLatitude(e, 1, heightMetres, longitudeEastDeg);
  std::optional<double> south = limitLatitude(e, -1, heightMetres, longitudeEastDeg);
  if (!north && !south) return std::nullopt;
  GrazeProfile g{};
  bool useNorth =
      north && (!south || std::fabs(*north - latitudeDeg) <= std::fabs(*south - latitudeDeg));
  g.signM = useNorth ? 1 : -1;
  g.latitudeDeg = useNorth ? *north : *south;
  g.longitudeEastDeg = longitudeEastDeg;
  g.bandKm = kBandKm;

  ObserverSite here = siteAt(g.latitudeDeg, longitudeEastDeg, heightMetres);
  double dLat = 1 / kmPerDegreeNorth(g.latitudeDeg);
  ObserverSite northward = siteAt(g.latitudeDeg + dLat, longitudeEastDeg, heightMetres);
  ObserverSite southward = siteAt(g.latitudeDeg - dLat, longitudeEastDeg, heightMetres);
  LocalCircumstances lc = computeLocalCircumstances(e, here);
  double tc = lc.maximum.t;
  if (!std::isfinite(tc)) return std::nullopt;
  PlaneState centre = evaluatePlane(e, here, tc);
  // Wide enough that the smooth limb falls kReachKm short of the limit at
  // either end: (n t)^2 / 2L = kReachKm drho/ds, drho/ds from the stations
  // moved a km north and south.
  double perKmAtCentre =
      (std::hypot(evaluatePlane(e, northward, tc).u, evaluatePlane(e, northward, tc).v) -
       std::hypot(evaluatePlane(e, southward, tc).u, evaluatePlane(e, southward, tc).v)) /
      2;
  double half = std::sqrt(2 * centre.L * kReachKm * std::fabs(perKmAtCentre)) / centre.n;  // hours
  if (!(half > 0)) return std::nullopt;
  double step = 2 * half / (kSamples - 1);
  auto utOf = [&](double t) { return e.T0 + t - e.deltaT / 3600; };
  g.centreUt = utOf(tc);
  const GrazeSky sky =
      skyAt(companion::GeoSite{"", g.latitudeDeg, longitudeEastDeg, heightMetres}, g.centreUt);
  g.centreAxisAngleDeg = axisAngleOf(centre, sky.axisPositionAngleDeg);
  g.brightLimbAngleDeg = sky.brightLimbAngleDeg;

  // The limb over the axis angles the graze sweeps, with a margin.
  double aaFirst = axisAngleOf(evaluatePlane(e, here, tc - 1.2 * half), sky.axisPositionAngleDeg);
  double aaLast = axisAngleOf(evaluatePlane(e, here, tc + 1.2 * half), sky.axisPositionAngleDeg);
  double sweep = sky::normalisePositive(aaLast - aaFirst);
  if (sweep > 180) {
    std::swap(aaFirst, aaLast);
    sweep = 360 - sweep;
  }
  SampledLimb limb{aaFirst - 1, 0.02, {}};
  int count = static_cast<int>(std::ceil((sweep + 2) / limb.step)) + 2;
  for (const sky::LimbHeight& h :
       sky::limbProfile(grid, {sky.librationLongitudeDeg, sky.librationLatitudeDeg, sky.distanceKm},
                        limb.first, limb.step, count, kSmoothMoonRadiusKm)) {
    limb.km.push_back(h.heightKm);
  }

  for (int k = 0; k < kSamples; ++k) {
    double t = tc - half + k * step;
    PlaneState p = evaluatePlane(e, here, t);
    double rho = std::hypot(p.u, p.v);
    PlaneState pn = evaluatePlane(e, northward, t);
    PlaneState ps = evaluatePlane(e, southward, t);
    double perKm = (std::hypot(pn.u, pn.v) - std::hypot(ps.u, ps.v)) / 2;
    double aa = axisAngleOf(p, sky.axisPositionAngleDeg);
    double pa = sky::normalisePositive(aa + sky.axisPositionAngleDeg);
    g.ut.push_back(utOf(t));
    g.smoothKm.push_back((p.L - rho) / perKm);
    g.limbKm.push_back((p.L + limb.at(aa) / kEarthRadiusKm - rho) / perKm);
    g.positionAngleDeg.push_back(pa);
    g.sunlit.push_back(sky::limbAt(pa, sky.brightLimbAngleDeg) == sky::Limb::Bright);
  }

  // Each station's own disappearances and reappearances.
  for (const companion::GeoSite& s : sites) {
    GrazeStation st{s.name, std::nan(""), {}, true};
    if (std::optional<double> at = limitLatitude(e, g.signM, s.heightMetres, s.longitudeEast)) {
      st.northKm = (s.latitude - *at) * kmPerDegreeNorth(s.latitude);
    }
    ObserverSite o = companion::toObserverSite(s);
    double before = 0;
    for (int k = 0; k < kSamples; ++k) {
      double t = tc - half + k * step;
      PlaneState p = evaluatePlane(e, o, t);
      double gap = std::hypot(p.u, p.v) - p.L -
                   limb.at(axisAngleOf(p, sky.axisPositionAngleDeg)) / kEarthRadiusKm;
      if (k > 0 && (gap < 0) != (before < 0)) {
        double f = before / (before - gap);
        st.events.push_back({gap < 0 ? 'D' : 'R', utOf(t - step + f * step)});
      }
      if ((k == 0 || k == kSamples - 1) && gap < 0) {
        st.withinProfile = false;
      }
      before = gap;
    }
    if (!st.withinProfile) {
      st.events.clear();
    }
    g.stations.push_back(std::move(st));
  }

  // Events per band: crossings of the profile by a station at the band's centre.
  auto [lowest, highest] = std::minmax_element(g.limbKm.begin(), g.limbKm.end());
  double from = std::floor(std::min(*lowest, 0.0) / kBandKm) * kBandKm;
  double to = std::ceil(std::max(*highest, 0.0) / kBandKm) * kBandKm;
  // No deeper in the shadow (south of a northern limit, north of a
  // southern) than the real limb at either end.
  if (g.signM > 0) {
    from =
        std::max(from, std::ceil(std::max(g.limbKm.front(), g.limbKm.back()) / kBandKm) * kBandKm);
  } else {
    to = std::min(to, std::floor(std::min(g.limbKm.front(), g.limbKm.back()) / kBandKm) * kBandKm);
  }
  for (double b = from + kBandKm / 2; b < to; b += kBandKm) {
    int crossings = 0;
    for (std::size_t k = 1; k < g.limbKm.size(); ++k) {
      if ((g.limbKm[k] > b) != (g.limbKm[k - 1] > b)) ++crossings;
    }
    g.bandNorthKm.push_back(b);
    g.bandEvents.push_back(crossings);
  }
  return g;
}

std::string grazeProfileSvg(const GrazeProfile& g, const std::string& title,
                            const std::string& rootAttributes) {
  constexpr double kWidth = kGrazeProfileWidth, kHeight = kGrazeProfileHeight;
  constexpr double left = 70, right = 760, top = 60, bottom = 500;
  constexpr double histLeft = 790, histRight = 940;
  // Km north: the real limb's top, its flanks to 4 km down, every station.
  double y0 = std::clamp(*std::min_element(g.limbKm.begin(), g.limbKm.end()), -4.0, -1.0);
  double y1 = std::max(*std::max_element(g.limbKm.begin(), g.limbKm.end()), 1.0);
  // The stations drawn: those whose whole sequence the profile gives, up
  // to as far outside the limit as it reaches inside.
  auto drawn = [&](const GrazeStation& s) {
    return std::isfinite(s.northKm) && s.withinProfile && g.signM * s.northKm <= kReachKm;
  };
  std::size_t leftOut = 0;
  for (const GrazeStation& s : g.stations) {
    if (drawn(s)) {
      y0 = std::min(y0, s.northKm);
      y1 = std::max(y1, s.northKm);
    } else {
      ++leftOut;
    }
  }
  y0 = std::floor(y0) - 0.5;
  y1 = std::ceil(y1) + 0.5;
  double t0 = g.ut.front(), t1 = g.ut.back();
  auto X = [&](double ut) { return left + (ut - t0) / (t1 - t0) * (right - left); };
  auto Y = [&](double km) { return bottom - (km - y0) / (y1 - y0) * (bottom - top); };
  auto clock = [](double ut) {
    double s = std::fmod(ut * 3600, 86400.0);
    if (s < 0) s += 86400;
    return fmt::format("{:02.0f}:{:02.0f}:{:02.0f}", std::floor(s / 3600),
                       std::floor(std::fmod(s, 3600) / 60), std::floor(std::fmod(s, 60)));
  };
  auto clockTenths = [](double ut) {
    double s = std::fmod(std::round(ut * 36000) / 10, 86400.0);
    if (s < 0) s += 86400;
    return fmt::format("{:02.0f}:{:02.0f}:{:04.1f}", std::floor(s / 3600),
                       std::floor(std::fmod(s, 3600) / 60), std::fmod(s, 60));
  };
  std::string out = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" {7}width=\"{0}\" height=\"{1}\" "
      "viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"12\">\n"
      "<title>{2}</title>\n<rect width=\"{0}\" height=\"{1}\" fill=\"white\"/>\n"
      "<text x=\"{3}\" y=\"24\" font-size=\"15\">{2}</text>\n"
      "<text x=\"{3}\" y=\"44\">Perfil do limbo ao longo do limite {4} (lat {5:.4f}, lon "
      "{6:.4f}); km ao norte do limite liso contra o TU</text>\n",
      kWidth, kHeight, companion::xmlEscape(title), left, g.signM > 0 ? "norte" : "sul",
      g.latitudeDeg, g.longitudeEastDeg, rootAttributes.empty() ? "" : rootAttributes + " ");
  // Axes, the km grid and the UT marks.
  out += fmt::format(
      "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" stroke=\"#888\"/>\n", left,
      top, right - left, bottom - top);
  // The km grid every 1, 2, 5, 10 ... km, its labels 18 pixels apart or more.
  double kmStep = 1;
  for (double f = 1; (bottom - top) / (y1 - y0) * kmStep < 18; f *= 10) {
    for (double m : {1.0, 2.0, 5.0}) {
      kmStep = m * f;
      if ((bottom - top) / (y1 - y0) * kmStep >= 18) {
        break;
      }
    }
  }
  for (double km = std::ceil(y0 / kmStep) * kmStep; km <= y1; km += kmStep) {
    out += fmt::format(
        "<line x1=\"{0}\" x2=\"{1}\" y1=\"{2:.1f}\" y2=\"{2:.1f}\" stroke=\"#eee\"/>"
        "<text x=\"{3}\" y=\"{4:.1f}\" text-anchor=\"end\">{5:+.0f} km</text>\n",
        left, right, Y(km), left - 6, Y(km) + 4, km);
  }
  // The UT marks every 1, 2, 5, 10, 15, 30 or 60 minutes, 50 pixels apart or more.
  double minuteStep = 60;
  for (double m : {60.0, 30.0, 15.0, 10.0, 5.0, 2.0, 1.0}) {
    if ((right - left) / ((t1 - t0) * 60) * m >= 50) {
      minuteStep = m;
    }
  }
  for (double m = std::ceil(t0 * 60 / minuteStep) * minuteStep; m <= t1 * 60; m += minuteStep) {
    out += fmt::format(
        "<line x1=\"{0:.1f}\" x2=\"{0:.1f}\" y1=\"{1}\" y2=\"{2}\" stroke=\"#eee\"/>"
        "<text x=\"{0:.1f}\" y=\"{3}\" text-anchor=\"middle\">{4}</text>\n",
        X(m / 60), top, bottom, bottom + 16, clock(m / 60).substr(0, 5));
  }
  out += fmt::format("<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">TU</text>\n",
                     (left + right) / 2, bottom + 34);
  out += fmt::format(
      "<clipPath id=\"grafico\"><rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\"/></clipPath>\n"
      "<g clip-path=\"url(#grafico)\">\n",
      left, top, right - left, bottom - top);
  // The smooth limit, dotted; the real limb, solid, the sunlit parts thick and gold.
  std::string smooth, real;
  for (std::size_t k = 0; k < g.ut.size(); k += 4) {
    smooth +=
        fmt::format("{}{:.1f},{:.1f}", smooth.empty() ? "" : " ", X(g.ut[k]), Y(g.smoothKm[k]));
  }
  for (std::size_t k = 0; k < g.ut.size(); ++k) {
    real += fmt::format("{}{:.1f},{:.1f}", real.empty() ? "" : " ", X(g.ut[k]), Y(g.limbKm[k]));
  }
  out += fmt::format(
      "<polyline class=\"limite-liso\" points=\"{}\" fill=\"none\" stroke=\"#555\" "
      "stroke-dasharray=\"2 4\"/>\n<polyline class=\"limbo-real\" points=\"{}\" fill=\"none\" "
      "stroke=\"#000\" stroke-width=\"1.2\"/>\n",
      smooth, real);
  for (std::size_t k = 0; k < g.ut.size();) {
    if (!g.sunlit[k]) {
      ++k;
      continue;
    }
    std::string lit;
    for (; k < g.ut.size() && g.sunlit[k]; ++k) {
      lit += fmt::format("{}{:.1f},{:.1f}", lit.empty() ? "" : " ", X(g.ut[k]), Y(g.limbKm[k]));
    }
    out += fmt::format(
        "<polyline class=\"limbo-iluminado\" points=\"{}\" fill=\"none\" stroke=\"#e0a800\" "
        "stroke-width=\"4\" stroke-opacity=\"0.7\"/>\n",
        lit);
  }
  out += "</g>\n";
  // The stations, each a line at its offset with its D and R. A label
  // that would cover one written before is left out (the name and each
  // time stay in the tooltips).
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> taken;
  auto place = [&](Box b) {
    if (b.y0 < top || b.y1 > bottom) {
      return false;  // off the plot: on the axes' labels
    }
    for (const Box& t : taken) {
      if (b.x0 < t.x1 && t.x0 < b.x1 && b.y0 < t.y1 && t.y0 < b.y1) {
        return false;
      }
    }
    taken.push_back(b);
    return true;
  };
  for (const GrazeStation& s : g.stations) {
    if (!drawn(s)) {
      continue;
    }
    double y = Y(s.northKm);
    std::string label =
        fmt::format("{} ({:+.2f} km)", companion::utf8Shortened(s.name, 40), s.northKm);
    out += fmt::format(
        "<g class=\"estacao\"><line x1=\"{0}\" x2=\"{1}\" y1=\"{2:.1f}\" y2=\"{2:.1f}\" "
        "stroke=\"#2a6fdb\" stroke-width=\"0.8\"><title>{3} ({4:+.3f} km)</title></line>",
        left, right, y, companion::xmlEscape(s.name), s.northKm);
    if (place({left + 4, y - 15, left + 4 + 7.5 * static_cast<double>(companion::utf8Width(label)),
               y})) {
      out += fmt::format("<text x=\"{}\" y=\"{:.1f}\" fill=\"#2a6fdb\">{}</text>", left + 4, y - 3,
                         companion::xmlEscape(label));
    }
    for (const GrazeEvent& ev : s.events) {
      double x = X(ev.ut);
      out += fmt::format(
          "<circle cx=\"{0:.1f}\" cy=\"{1:.1f}\" r=\"3\" fill=\"{2}\"><title>{3} {4}</title>"
          "</circle>",
          x, y, ev.kind == 'D' ? "#c00" : "#090", ev.kind, clockTenths(ev.ut));
      // Under the line, or a row lower when that is taken.
      for (double row : {12.0, 24.0}) {
        if (place({x - 4.5, y + row - 9.5, x + 4.5, y + row + 2.5})) {
          out += fmt::format(
              "<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"9\" text-anchor=\"middle\">{}</text>", x,
              y + row, ev.kind);
          break;
        }
      }
    }
    out += "</g>\n";
  }
  // The histogram: events a station sees per 0.1 km band.
  int most = 1;
  for (int n : g.bandEvents) most = std::max(most, n);
  // The band's width with a decimal comma (replaced in place: g++ 12 at -O3
  // warns falsely (-Wrestrict) on string::replace of a short string).
  std::string bandText = fmt::format("{:.1f}", g.bandKm);
  std::replace(bandText.begin(), bandText.end(), '.', ',');
  out += fmt::format("<text x=\"{}\" y=\"{}\">eventos por faixa de {} km</text>\n", histLeft,
                     top - 8, bandText);
  for (std::size_t i = 0; i < g.bandEvents.size(); ++i) {
    if (g.bandNorthKm[i] < y0 || g.bandNorthKm[i] > y1) continue;
    double yTop = Y(g.bandNorthKm[i] + g.bandKm / 2), yLow = Y(g.bandNorthKm[i] - g.bandKm / 2);
    double w = g.bandEvents[i] / static_cast<double>(most) * (histRight - histLeft - 20);
    out += fmt::format(
        "<rect class=\"faixa\" x=\"{}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" "
        "fill=\"#8aa\"><title>{:+.2f} km: {}</title></rect>\n",
        histLeft, yTop, w, std::max(yLow - yTop - 0.5, 0.5), g.bandNorthKm[i], g.bandEvents[i]);
  }
  out += fmt::format(
      "<text x=\"{}\" y=\"{}\" font-size=\"11\">pontilhado: limite liso; traço: limbo real "
      "(dourado: iluminado); D, R: desaparecimento e reaparecimento em cada estação{}</text>\n",
      left, kHeight - 12,
      leftOut == 0 ? std::string()
                   : fmt::format("; {} longe do limite fora do desenho",
                                 leftOut == 1 ? std::string("1 estação")
                                              : fmt::format("{} estações", leftOut)));
  out += "</svg>\n";
  return out;
}

}  // namespace ocultacoes::mapa
