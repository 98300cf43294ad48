#pragma once

#include <string>
#include <vector>

namespace ocultacoes::testing {

/// One site row of a reference table (tests/reference/NAME.ref.tsv).
struct ReferenceSite {
  int line;              // in the file
  std::string name;      //
  double latitude;       // degrees, negative south
  double longitudeWest;  // degrees, positive WEST
  double heightMetres;   //
  double m;              // at the maximum, shadow radii
  bool occulted;         //
  double maxUt;          // hours UT from 0 h of the day of T0
  double immUt, immPa,
      immAlt;  // immersion: UT hours, PA and apparent altitude, degrees (occulted only)
  double emUt, emPa, emAlt;  // emersion, the same
};

/// One limit row of a reference table.
struct ReferenceLimit {
  int line;              // in the file
  bool northern;         // else the southern limit
  double longitudeWest;  // degrees, positive WEST
  double latitude;       // degrees
  double ut;             // hours UT from 0 h of the day of T0
  double pa;             // degrees
  double alt;            // apparent altitude, degrees
};

/// A reference table: its site and limit rows, in file order.
struct ReferenceTable {
  std::string event;  // the file name up to its first dot, such as "ELN26JAN"
  std::vector<ReferenceSite> sites;
  std::vector<ReferenceLimit> limits;
};

/// Reads a reference table; a row it does not understand fails the test.
ReferenceTable readReferenceTable(const std::string& path);

}  // namespace ocultacoes::testing
