#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ocultacoes::sky {

/// One row of the reduced latitude-longitude grid of lunar heights.
struct GridRow {
  std::uint32_t columns;   // cells over the whole circle of longitude, from 0 eastward
  std::uint32_t firstRun;  // index of its first run in GridRuns
  std::uint32_t runCount;  // runs of cells that hold data in this row
};

/// A run of consecutive cells of one row that hold data.
struct GridRun {
  std::uint32_t firstColumn;  // column of its first cell
  std::uint32_t cells;        // number of cells
  std::uint32_t firstHeight;  // index of its first cell's height
};

/// One cell of a LimbGrid.
struct GridCell {
  std::size_t row;       // from the north pole
  std::uint32_t column;  // from longitude 0 eastward
};

/// Heights of the lunar surface over a sphere on a reduced grid: row i is
/// centred on latitude 90 - (i + 0.5)/rowsPerDegree degrees; its n columns
/// split the circle of longitude (selenographic, east positive, the
/// Mean-Earth frame) evenly, column j centred on (j + 0.5)·360/n degrees.
/// Only the cells listed in the runs hold data.
class LimbGrid {
 public:
  LimbGrid() = default;
  /// A grid from its parts, the runs of each row in order after those of
  /// the rows before (their firstRun and firstHeight are set here); the
  /// runs must lie inside their rows and the heights cover them (decode
  /// checks it).
  LimbGrid(std::uint32_t rowsPerDegree, double sphereRadiusKm, std::vector<GridRow> rows,
           std::vector<GridRun> runs, std::vector<std::int16_t> heightsMetres);

  /// The grid from its file form (the layout is in data/limb/convert.py);
  /// throws std::runtime_error, in Portuguese, on a truncated, damaged or
  /// inconsistent file. The heights stay in the given bytes' own buffer
  /// (moved to its front), so that loading holds them once.
  static LimbGrid decode(std::string bytes);

  /// The height (metres above the sphere) of the cell that holds the point
  /// at latitude `latitudeDeg` (-90..90) and longitude `longitudeDeg` (any
  /// value, east positive); false when that cell holds no data.
  bool heightAt(double latitudeDeg, double longitudeDeg, double& heightMetres) const;

  /// At least the height of the cell that holds the given point, metres:
  /// the highest of the cells that reach into its part of a map of half a
  /// degree (a coarse map of maxima, to skip the points that cannot make
  /// the limb); -32768 where no cell holds data.
  std::int16_t highestNear(double latitudeDeg, double longitudeDeg) const;
  /// At least highestNear of every point within half a degree of latitude
  /// and of longitude of the given one (its part of the coarse map and the
  /// eight around it).
  std::int16_t highestAround(double latitudeDeg, double longitudeDeg) const;

  /// The cell that heightAt takes for every point within `marginDeg` of
  /// latitude `latitudeDeg` and longitude `longitudeDeg` (-180..180): a
  /// point's cell from its place known that well; false when those points
  /// are not all in one cell, or reach a pole, longitude 0 or 180.
  bool cellAround(double latitudeDeg, double longitudeDeg, double marginDeg, GridCell& cell) const;
  /// heightAt of the points of `cell`.
  bool heightIn(const GridCell& cell, double& heightMetres) const;

  double sphereRadiusKm() const { return sphereRadiusKm_; }
  std::uint32_t rowsPerDegree() const { return rowsPerDegree_; }
  const std::vector<GridRow>& rows() const { return rows_; }
  const std::vector<GridRun>& runs() const { return runs_; }
  /// The height of the cell at `index` of the heights (GridRun::firstHeight on), metres.
  std::int16_t height(std::size_t index) const {
    auto low = static_cast<unsigned char>(heightBytes_[2 * index]);
    auto high = static_cast<unsigned char>(heightBytes_[2 * index + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }
  /// Latitude of row `row`'s centre and longitude of its column `column`'s, degrees.
  double rowLatitudeDeg(std::size_t row) const;
  double columnLongitudeDeg(std::size_t row, std::uint32_t column) const;

 private:
  std::uint32_t rowsPerDegree_ = 0;
  double sphereRadiusKm_ = 0;
  std::vector<GridRow> rows_;
  std::vector<GridRun> runs_;
  std::string heightBytes_;            // the heights, 16-bit little-endian, in run order
  std::vector<std::int16_t> highest_;  // per half degree of latitude and longitude, see
                                       // highestNear
  void makeHighest();
};

}  // namespace ocultacoes::sky
