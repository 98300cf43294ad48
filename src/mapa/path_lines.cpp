#include "mapa/path_lines.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "geometry/constants.hpp"
#include "geometry/plane_state.hpp"
#include "mapa/line_point.hpp"

namespace ocultacoes::mapa {
namespace {

// Starting points: the instants at which the walk along a line is begun,
// hours from T0, and the spacing of those instants.
constexpr double kSeedSpanHours = 6;
constexpr double kSeedStepHours = 0.02;
// The crossing of the minimum altitude, and the end of a line between two
// grid longitudes, are found to this much longitude.
constexpr double kCrossingToleranceDeg = 1e-7;
constexpr double kEndToleranceDeg = 1e-6;
// Two solutions at one longitude closer than this are one point.
constexpr double kSamePointDeg = 1e-5;
// A hard bound on the walk of one line, whatever the elements: a real line
// is one or two pieces (it may turn back in longitude) crossing the grid at
// most once each; elements with corrupted numbers can break it into
// hundreds. Past these, no more pieces are begun or extended.
constexpr std::size_t kMaxPieces = 16;
constexpr int kMaxGridSweeps = 4;

// A rough point of the line at instant t, to start the solver from: the
// point of the fundamental plane at m = target beside the shadow axis,
// taken on the sphere's near side, turned into a longitude (degrees east)
// and a geocentric latitude. No value when that point is off the Earth.
struct Seed {
  double longitudeEast, latitude, t;
};

std::optional<Seed> seedAt(const ElementSet& e, double target, double t) {
  double x = quadraticAt(e.x0, e.x1, e.x2, t);
  double y = quadraticAt(e.y0, e.y1, e.y2, t);
  double xDot = quadraticAt(e.x1, 2 * e.x2, 0, t);
  double yDot = quadraticAt(e.y1, 2 * e.y2, 0, t);
  double n = std::hypot(xDot, yDot);
  if (!(n > 0)) {
    return std::nullopt;
  }
  // The line m = target lies target shadow radii to the left of the motion.
  double xi = x - target * e.L0 * yDot / n;
  double eta = y + target * e.L0 * xDot / n;
  double r2 = xi * xi + eta * eta;
  if (!(r2 < 1)) {
    return std::nullopt;
  }
  double zeta = std::sqrt(1 - r2);
  double dRad = quadraticAt(e.d0, e.d1, 0, t) * DR;
  double rhoSinPhi = eta * std::cos(dRad) + zeta * std::sin(dRad);
  double rhoCosPhiCosH = zeta * std::cos(dRad) - eta * std::sin(dRad);
  double hourAngle = std::atan2(xi, rhoCosPhiCosH) * RD;
  double latitude = std::atan2(rhoSinPhi, std::hypot(xi, rhoCosPhiCosH)) * RD;
  double longitudeWest = hourAngleDeg(e, 0, t) - hourAngle;
  double longitudeEast = std::remainder(-longitudeWest, 360.0);
  if (!std::isfinite(longitudeEast) || !std::isfinite(latitude)) {
    return std::nullopt;
  }
  return Seed{longitudeEast, latitude, t};
}

// Two neighbouring vertices that do not belong to one piece of the line: a
// step onto another branch of the solution.
bool isJump(const PathVertex& a, const PathVertex& b, double stepDeg) {
  double latitudeJump = std::max(2.0, 20 * stepDeg);
  double timeJump = std::max(0.25, 0.5 * stepDeg);
  return std::fabs(a.latitude - b.latitude) > latitudeJump || std::fabs(a.t - b.t) > timeJump;
}

// The walk along one line: from each starting point not yet on a piece of
// the line found before, a new piece, followed both ways along the grid of
// longitudes, each point warm-started from its neighbour, until the line has
// no point, jumps, meets an earlier piece or reaches +-180. A line that
// turns back in longitude has two pieces over the same longitudes; each is
// found from its own starting points.
class LineWalker {
 public:
  LineWalker(const ElementSet& e, LineKind line, const PathOptions& options)
      : e_(e), line_(line), target_(lineTargetM(line)), options_(options) {
    count_ = static_cast<int>(std::floor(360 / options.stepDeg + 1e-9)) + 1;
    maxVertices_ = static_cast<std::size_t>(kMaxGridSweeps) * static_cast<std::size_t>(count_) + 64;
  }

  void walk() {
    for (double t = -kSeedSpanHours; t <= kSeedSpanHours + 1e-12; t += kSeedStepHours) {
      if (pieces_.size() >= kMaxPieces || vertices_ >= maxVertices_) {
        return;
      }
      std::optional<Seed> seed = seedAt(e_, target_, t);
      if (!seed) {
        continue;
      }
      int k = static_cast<int>(std::lround((seed->longitudeEast + 180) / options_.stepDeg));
      if (k < 0 || k >= count_) {
        continue;
      }
      std::optional<PathVertex> v = solve(longitudeOf(k), seed->t, seed->latitude);
      if (!v || onEarlierPiece(k, *v)) {
        continue;
      }
      Piece piece{k, {*v}, std::nullopt, std::nullopt};
      ++vertices_;
      extend(piece, +1);
      extend(piece, -1);
      pieces_.push_back(std::move(piece));
    }
  }

  // The pieces in order of longitude, each cut where the star crosses the
  // minimum altitude.
  std::vector<PathSegment> segments() const {
    std::vector<const Piece*> order;
    for (const Piece& p : pieces_) {
      order.push_back(&p);
    }
    std::sort(order.begin(), order.end(), [](const Piece* a, const Piece* b) {
      return a->first != b->first ? a->first < b->first
                                  : a->grid.front().latitude < b->grid.front().latitude;
    });
    std::vector<std::vector<PathVertex>> runs;
    for (const Piece* p : order) {
      std::vector<PathVertex>& run = runs.emplace_back();
      if (p->before) {
        run.push_back(*p->before);
      }
      run.insert(run.end(), p->grid.begin(), p->grid.end());
      if (p->after) {
        run.push_back(*p->after);
      }
    }
    // Pieces walked from two seeds toward each other share the point where
    // they met: one run.
    for (std::size_t i = 0; i < runs.size(); ++i) {
      for (std::size_t j = 0; j < runs.size(); ++j) {
        if (i != j && !runs[i].empty() && !runs[j].empty() &&
            samePoint(runs[i].back(), runs[j].front())) {
          runs[i].insert(runs[i].end(), runs[j].begin() + 1, runs[j].end());
          runs[j].clear();
          j = static_cast<std::size_t>(-1);  // the longer run may meet another
        }
      }
    }
    std::vector<PathSegment> out;
    for (const std::vector<PathVertex>& run : runs) {
      splitByAltitude(run, out);
    }
    return out;
  }

 private:
  struct Piece {
    int first;                         // grid index of grid.front()
    std::deque<PathVertex> grid;       // at the grid longitudes first, first + 1, ...
    std::optional<PathVertex> before;  // where the line ends between grid longitudes
    std::optional<PathVertex> after;
  };

  double longitudeOf(int k) const { return std::min(180.0, -180 + k * options_.stepDeg); }

  std::optional<PathVertex> solve(double longitude, double t, double latitude) const {
    LinePoint p{};
    if (!solveLinePointEast(e_, longitude, target_, options_.heightMetres, t, latitude, p)) {
      return std::nullopt;
    }
    return PathVertex{longitude, p.latitude, p.t, p.ut, p.apparentAlt};
  }

  static bool samePoint(const PathVertex& a, const PathVertex& b) {
    return a.longitudeEast == b.longitudeEast && std::fabs(a.latitude - b.latitude) < kSamePointDeg;
  }

  bool onEarlierPiece(int k, const PathVertex& v) const {
    for (const Piece& p : pieces_) {
      int i = k - p.first;
      if (i >= 0 && i < static_cast<int>(p.grid.size()) &&
          std::fabs(p.grid[i].latitude - v.latitude) < kSamePointDeg) {
        return true;
      }
    }
    return false;
  }

  void extend(Piece& piece, int direction) {
    for (;;) {
      const PathVertex& last = direction > 0 ? piece.grid.back() : piece.grid.front();
      int j = direction > 0 ? piece.first + static_cast<int>(piece.grid.size()) : piece.first - 1;
      if (j < 0 || j >= count_ || vertices_ >= maxVertices_) {
        return;
      }
      std::optional<PathVertex> next = solve(longitudeOf(j), last.t, last.latitude);
      if (!next || isJump(last, *next, options_.stepDeg)) {
        std::optional<PathVertex> end = lineEnd(last, longitudeOf(j));
        (direction > 0 ? piece.after : piece.before) = end;
        return;
      }
      bool joins = onEarlierPiece(j, *next);
      ++vertices_;
      if (direction > 0) {
        piece.grid.push_back(*next);
      } else {
        piece.grid.push_front(*next);
        piece.first = j;
      }
      if (joins) {
        return;  // the rest was walked before; the shared point joins the two
      }
    }
  }

  // The last point of the line between a point of it and a longitude where
  // it has none (or jumps), by bisection of the longitude; no value when no
  // point closer to the end is found.
  std::optional<PathVertex> lineEnd(PathVertex lo, double hiLongitude) const {
    double startLongitude = lo.longitudeEast;
    while (std::fabs(hiLongitude - lo.longitudeEast) > kEndToleranceDeg) {
      double mid = (lo.longitudeEast + hiLongitude) / 2;
      std::optional<PathVertex> v = solve(mid, lo.t, lo.latitude);
      if (v && !isJump(lo, *v, std::fabs(mid - lo.longitudeEast))) {
        lo = *v;
      } else {
        hiLongitude = mid;
      }
    }
    if (lo.longitudeEast == startLongitude) {
      return std::nullopt;
    }
    return lo;
  }

  bool above(const PathVertex& v) const { return v.apparentAlt >= options_.minAltitudeDeg; }
  // The point between two vertices on either side of the minimum altitude
  // where the star stands at it.
  PathVertex crossing(PathVertex lo, PathVertex hi) const {
    bool loAbove = above(lo);
    while (std::fabs(hi.longitudeEast - lo.longitudeEast) > kCrossingToleranceDeg) {
      std::optional<PathVertex> mid =
          solve((lo.longitudeEast + hi.longitudeEast) / 2, lo.t, lo.latitude);
      if (!mid) {
        break;
      }
      (above(*mid) == loAbove ? lo : hi) = *mid;
    }
    double target = options_.minAltitudeDeg;
    return std::fabs(lo.apparentAlt - target) <= std::fabs(hi.apparentAlt - target) ? lo : hi;
  }

  void splitByAltitude(const std::vector<PathVertex>& run, std::vector<PathSegment>& out) const {
    if (run.size() < 2) {
      return;
    }
    PathSegment current{line_, 0, above(run.front()), {run.front()}};
    auto close = [&](PathSegment& segment) {
      if (segment.vertices.size() >= 2 && (segment.aboveMinimum || options_.includeBelow)) {
        segment.number = static_cast<int>(countSegments(out)) + 1;
        out.push_back(segment);
      }
    };
    for (std::size_t i = 1; i < run.size(); ++i) {
      if (above(run[i]) != current.aboveMinimum) {
        PathVertex c = crossing(run[i - 1], run[i]);
        if (c.longitudeEast != current.vertices.back().longitudeEast) {
          current.vertices.push_back(c);
        }
        close(current);
        current = PathSegment{line_, 0, above(run[i]), {}};
        if (c.longitudeEast != run[i].longitudeEast) {
          current.vertices.push_back(c);
        }
      }
      current.vertices.push_back(run[i]);
    }
    close(current);
  }

  std::size_t countSegments(const std::vector<PathSegment>& out) const {
    std::size_t n = 0;
    for (const PathSegment& s : out) {
      n += s.line == line_ ? 1 : 0;
    }
    return n;
  }

  const ElementSet& e_;
  LineKind line_;
  double target_;
  PathOptions options_;
  int count_;
  std::size_t maxVertices_;
  std::size_t vertices_ = 0;  // grid vertices of every piece so far
  std::vector<Piece> pieces_;
};

}  // namespace

double lineTargetM(LineKind line) {
  switch (line) {
    case LineKind::Northern:
      return 1;
    case LineKind::Southern:
      return -1;
    case LineKind::Central:
      break;
  }
  return 0;
}

std::string_view lineName(LineKind line) {
  switch (line) {
    case LineKind::Northern:
      return "norte";
    case LineKind::Southern:
      return "sul";
    case LineKind::Central:
      break;
  }
  return "central";
}

std::string lineName(LineKind line, DiscLimit disc) {
  std::string name(lineName(line));
  switch (disc) {
    case DiscLimit::Outer:
      return name + "-externo";
    case DiscLimit::Inner:
      return name + "-interno";
    case DiscLimit::None:
      break;
  }
  return name;
}

std::vector<PathSegment> computePathLines(const ElementSet& elements, const PathOptions& options,
                                          const std::vector<LineKind>& lines) {
  std::vector<PathSegment> all;
  for (LineKind line : lines) {
    LineWalker walker(elements, line, options);
    walker.walk();
    std::vector<PathSegment> segments = walker.segments();
    all.insert(all.end(), segments.begin(), segments.end());
  }
  return all;
}

}  // namespace ocultacoes::mapa
