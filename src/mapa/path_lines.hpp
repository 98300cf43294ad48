#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "elements/element_set.hpp"

namespace ocultacoes::mapa {

/// The three lines of the path.
enum class LineKind { Northern, Southern, Central };

/// Which shadow of a planet's or an asteroid's disc a limit bounds.
enum class DiscLimit {
  None,   // a star's lines, and the central line of a disc's centre
  Outer,  // any part of the disc covered (between C1 and C4)
  Inner,  // the whole disc covered (between C2 and C3)
};

/// The m the line's points have: +1, -1 or 0 shadow radii.
double lineTargetM(LineKind line);

/// The line's name in the outputs: "norte", "sul", "central".
std::string_view lineName(LineKind line);

/// The name of a limit of a disc in the outputs: "norte-externo",
/// "sul-interno", ...; lineName(line) for DiscLimit::None.
std::string lineName(LineKind line, DiscLimit disc);

/// One vertex of a line.
struct PathVertex {
  double longitudeEast;  // degrees, positive EAST, -180..180
  double latitude;       // degrees, negative south
  double t;              // instant of closest approach, hours from T0 (TT)
  double ut;             // hours UT from 0 h of the day of T0 (may be < 0 or >= 24)
  double apparentAlt;    // apparent altitude of the star, degrees
};

/// A run of vertices of one line drawn as one polyline: longitudes in
/// increasing order, no gap, no jump, never across the antimeridian, the star
/// on one side of the minimum altitude throughout (the vertex where it
/// crosses belongs to both neighbouring segments).
struct PathSegment {
  LineKind line;
  int number;                        // 1, 2, ... within the line, in order of longitude
  bool aboveMinimum;                 // the star at or above the minimum altitude
  std::vector<PathVertex> vertices;  // two or more
  double heightMetres = 0;           // the observer height the line is for, metres
  DiscLimit disc = DiscLimit::None;  // the disc's shadow a limit bounds
};

/// What to compute.
struct PathOptions {
  double heightMetres = 0;    // observer height above sea level, metres
  double stepDeg = 0.1;       // longitude step, degrees
  double minAltitudeDeg = 0;  // the star counts as up from this apparent altitude, degrees
  bool includeBelow = false;  // keep the segments where the star is below it
};

/// The northern limit, the southern limit and the central line (those of
/// `lines`), in this order, sampled at the longitudes -180 + k step (degrees east) where each
/// exists, and split where a line ends, jumps or crosses the minimum
/// altitude (that vertex found by bisection of the longitude to 1e-7 deg).
/// The work and the output are bounded whatever the elements: each line
/// stops at 16 pieces or four times the grid's longitudes, which no real
/// event comes near.
std::vector<PathSegment> computePathLines(const ElementSet& elements, const PathOptions& options,
                                          const std::vector<LineKind>& lines = {LineKind::Northern,
                                                                                LineKind::Southern,
                                                                                LineKind::Central});

}  // namespace ocultacoes::mapa
