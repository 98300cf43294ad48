#include "sky/limb_grid.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ocultacoes::sky {

namespace {

constexpr std::string_view kMagic = "OCULIMBO";

/// Little-endian fields read in order from the bytes; throws past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t unsignedOf(int size) {
    need(static_cast<std::size_t>(size));
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(bytes_[position_ + static_cast<std::size_t>(i)]);
    }
    position_ += static_cast<std::size_t>(size);
    return v;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedOf(4)); }
  double f64() {
    std::uint64_t bits = unsignedOf(8);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::string_view text(std::size_t size) {
    need(size);
    std::string_view v = bytes_.substr(position_, size);
    position_ += size;
    return v;
  }
  void need(std::size_t size) const {
    if (bytes_.size() - position_ < size) throw std::runtime_error("perfil do limbo truncado");
  }
  std::size_t position() const { return position_; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

/// FNV-1a, 64 bits, of the bytes.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

LimbGrid::LimbGrid(std::uint32_t rowsPerDegree, double sphereRadiusKm, std::vector<GridRow> rows,
                   std::vector<GridRun> runs, std::vector<std::int16_t> heightsMetres)
    : rowsPerDegree_(rowsPerDegree),
      sphereRadiusKm_(sphereRadiusKm),
      rows_(std::move(rows)),
      runs_(std::move(runs)),
      heightBytes_(2 * heightsMetres.size(), '\0') {
  for (std::size_t i = 0; i < heightsMetres.size(); ++i) {
    auto bits = static_cast<std::uint16_t>(heightsMetres[i]);
    heightBytes_[2 * i] = static_cast<char>(bits & 0xFF);
    heightBytes_[2 * i + 1] = static_cast<char>(bits >> 8);
  }
  std::uint32_t run = 0;
  std::uint32_t height = 0;
  for (GridRow& r : rows_) {
    r.firstRun = run;
    for (std::uint32_t k = 0; k < r.runCount && run < runs_.size(); ++k, ++run) {
      runs_[run].firstHeight = height;
      height += runs_[run].cells;
    }
  }
  if (!heightBytes_.empty()) {
    makeHighest();
  }
}

LimbGrid LimbGrid::decode(std::string bytes) {
  Reader in(bytes);
  if (in.text(kMagic.size()) != kMagic || in.u32() != 1) {
    throw std::runtime_error("perfil do limbo: formato desconhecido");
  }
  std::uint32_t rowCount = in.u32();
  std::uint32_t perDegree = in.u32();
  double sphere = in.f64();
  std::uint32_t runCount = in.u32();
  std::uint32_t heightCount = in.u32();
  if (perDegree == 0 || rowCount != 180 * perDegree || !(sphere > 1000 && sphere < 3000)) {
    throw std::runtime_error("perfil do limbo: grade inválida");
  }
  in.need(std::size_t{rowCount} * 8 + std::size_t{runCount} * 8 + std::size_t{heightCount} * 2 + 8);
  std::vector<GridRow> rows(rowCount);
  std::uint64_t runsSoFar = 0;
  for (GridRow& r : rows) {
    r.columns = in.u32();
    r.runCount = in.u32();
    r.firstRun = static_cast<std::uint32_t>(runsSoFar);
    runsSoFar += r.runCount;
    if (r.columns == 0 || r.columns > 360 * perDegree || runsSoFar > runCount) {
      throw std::runtime_error("perfil do limbo: linha inválida");
    }
  }
  if (runsSoFar != runCount) throw std::runtime_error("perfil do limbo: linha inválida");
  std::vector<GridRun> runs(runCount);
  std::uint64_t heightsSoFar = 0;
  for (const GridRow& r : rows) {
    std::uint64_t nextFree = 0;  // runs of a row in order, apart
    for (std::uint32_t k = 0; k < r.runCount; ++k) {
      GridRun& run = runs[r.firstRun + k];
      run.firstColumn = in.u32();
      run.cells = in.u32();
      run.firstHeight = static_cast<std::uint32_t>(heightsSoFar);
      heightsSoFar += run.cells;
      if (run.cells == 0 || run.firstColumn < nextFree ||
          std::uint64_t{run.firstColumn} + run.cells > r.columns || heightsSoFar > heightCount) {
        throw std::runtime_error("perfil do limbo: trecho inválido");
      }
      nextFree = std::uint64_t{run.firstColumn} + run.cells;
    }
  }
  if (heightsSoFar != heightCount) throw std::runtime_error("perfil do limbo: trecho inválido");
  std::size_t heightsAt = in.position();
  in.text(std::size_t{heightCount} * 2);
  std::size_t hashed = in.position();
  if (in.unsignedOf(8) != fnv1a(std::string_view(bytes).substr(0, hashed))) {
    throw std::runtime_error("perfil do limbo: soma de verificação errada");
  }
  if (in.position() != bytes.size()) throw std::runtime_error("perfil do limbo: bytes a mais");
  LimbGrid grid(perDegree, sphere, std::move(rows), std::move(runs), {});
  bytes.erase(0, heightsAt);
  bytes.resize(std::size_t{heightCount} * 2);
  grid.heightBytes_ = std::move(bytes);
  grid.makeHighest();
  return grid;
}

namespace {
constexpr int kCoarseRows = 360, kCoarseColumns = 720;  // half a degree
std::size_t coarseRowOf(double latitudeDeg) {
  return static_cast<std::size_t>(
      std::clamp(static_cast<int>(std::floor((90 - latitudeDeg) * 2)), 0, kCoarseRows - 1));
}
std::size_t coarseIndex(double latitudeDeg, double longitudeDeg) {
  double turns = longitudeDeg / 360 - std::floor(longitudeDeg / 360);
  int j = std::min(static_cast<int>(turns * kCoarseColumns), kCoarseColumns - 1);
  return coarseRowOf(latitudeDeg) * kCoarseColumns + static_cast<std::size_t>(j);
}
}  // namespace

void LimbGrid::makeHighest() {
  // Each coarse cell takes the height of every grid cell that reaches into
  // it: a point's own grid cell reaches into the point's coarse cell. A
  // grid cell's edges are widened by kEdgeDeg, for a point within the
  // rounding of an edge that the two indices place on either side.
  constexpr double kEdgeDeg = 1e-6;
  auto coarseRowsOf = [&](std::size_t row, int& first, int& last) {
    double north = 90 - static_cast<double>(row) / rowsPerDegree_;
    double south = 90 - static_cast<double>(row + 1) / rowsPerDegree_;
    first = static_cast<int>(coarseRowOf(north + kEdgeDeg));
    last = static_cast<int>(coarseRowOf(south - kEdgeDeg));
  };
  highest_.assign(std::size_t{kCoarseRows} * kCoarseColumns, INT16_MIN);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const GridRow& row = rows_[i];
    int firstRow = 0, lastRow = 0;
    coarseRowsOf(i, firstRow, lastRow);
    const double cellDeg = 360.0 / row.columns;
    for (std::uint32_t k = 0; k < row.runCount; ++k) {
      const GridRun& run = runs_[row.firstRun + k];
      // The run's coarse columns, each with the highest of the run's cells
      // that reach into it (the cells of a coarse column are consecutive).
      double west = run.firstColumn * cellDeg - kEdgeDeg;
      double east = (run.firstColumn + run.cells) * cellDeg + kEdgeDeg;
      auto firstColumn = static_cast<long>(std::floor(west * kCoarseColumns / 360));
      auto lastColumn = static_cast<long>(std::floor(east * kCoarseColumns / 360));
      for (long cc = firstColumn; cc <= lastColumn; ++cc) {
        double from = static_cast<double>(cc) * 360 / kCoarseColumns - kEdgeDeg;
        double to = static_cast<double>(cc + 1) * 360 / kCoarseColumns + kEdgeDeg;
        auto c0 =
            static_cast<long>(std::floor(from / cellDeg)) - static_cast<long>(run.firstColumn);
        auto c1 = static_cast<long>(std::floor(to / cellDeg)) - static_cast<long>(run.firstColumn);
        c0 = std::max(c0, 0L);
        c1 = std::min(c1, static_cast<long>(run.cells) - 1);
        std::int16_t m = INT16_MIN;
        for (long c = c0; c <= c1; ++c) {
          m = std::max(m, height(run.firstHeight + static_cast<std::size_t>(c)));
        }
        if (m == INT16_MIN) {
          continue;
        }
        long column = ((cc % kCoarseColumns) + kCoarseColumns) % kCoarseColumns;
        for (int r = firstRow; r <= lastRow; ++r) {
          std::int16_t& h = highest_[static_cast<std::size_t>(r) * kCoarseColumns +
                                     static_cast<std::size_t>(column)];
          h = std::max(h, m);
        }
      }
    }
  }
}

std::int16_t LimbGrid::highestNear(double latitudeDeg, double longitudeDeg) const {
  return highest_.empty() ? INT16_MAX : highest_[coarseIndex(latitudeDeg, longitudeDeg)];
}

std::int16_t LimbGrid::highestAround(double latitudeDeg, double longitudeDeg) const {
  if (highest_.empty()) {
    return INT16_MAX;
  }
  // The coarse cell and its eight neighbours (looked up here, rather than
  // kept as a second map, which would hold another half megabyte).
  std::size_t cell = coarseIndex(latitudeDeg, longitudeDeg);
  auto row = static_cast<int>(cell / kCoarseColumns);
  auto column = static_cast<int>(cell % kCoarseColumns);
  std::int16_t m = INT16_MIN;
  for (int di = -1; di <= 1; ++di) {
    int i = std::clamp(row + di, 0, kCoarseRows - 1);
    for (int dj = -1; dj <= 1; ++dj) {
      int j = (column + dj + kCoarseColumns) % kCoarseColumns;
      m = std::max(m, highest_[static_cast<std::size_t>(i) * kCoarseColumns + j]);
    }
  }
  return m;
}

bool LimbGrid::heightAt(double latitudeDeg, double longitudeDeg, double& heightMetres) const {
  if (rows_.empty() || !std::isfinite(latitudeDeg) || !std::isfinite(longitudeDeg)) return false;
  double rowPlace = std::floor((90 - latitudeDeg) * rowsPerDegree_);
  auto i =
      static_cast<std::size_t>(std::clamp(rowPlace, 0.0, static_cast<double>(rows_.size() - 1)));
  const GridRow& row = rows_[i];
  double turns = longitudeDeg / 360 - std::floor(longitudeDeg / 360);  // 0..1
  auto j = static_cast<std::uint32_t>(std::min(turns * row.columns, row.columns - 1.0));
  return heightIn({i, j}, heightMetres);
}

namespace {
/// Whether a place that an index floors (0 to 2^20, in cells) lies more
/// than `margin` cells, and the rounding of its forming, from the edges of
/// its cell.
bool clearOfEdges(double place, double margin) {
  constexpr double kRounding = 1e-9;  // cells: far above the rounding of places below 2^20
  double inCell = place - static_cast<double>(static_cast<std::int64_t>(place));
  return inCell > margin + kRounding && inCell < 1 - margin - kRounding;
}
}  // namespace

bool LimbGrid::cellAround(double latitudeDeg, double longitudeDeg, double marginDeg,
                          GridCell& cell) const {
  // Short of the poles, inside -180..180 and on one side of longitude 0
  // (where the turn starts over), heightAt's places grow or fall with the
  // latitude and longitude, and it floors them as formed here (its floor of
  // longitude / 360 is -1 or 0): the cell is the same for every point
  // within the margin when the place lies that far from its cell's edges.
  if (rows_.empty() || !(std::fabs(latitudeDeg) + marginDeg < 90) ||
      !(longitudeDeg - marginDeg > -180 && longitudeDeg + marginDeg < 180) ||
      !(longitudeDeg - marginDeg > 0 || longitudeDeg + marginDeg < 0)) {
    return false;
  }
  double rowPlace = (90 - latitudeDeg) * rowsPerDegree_;
  if (!clearOfEdges(rowPlace, rowsPerDegree_ * marginDeg) ||
      rowPlace >= static_cast<double>(rows_.size())) {
    return false;
  }
  auto row = static_cast<std::size_t>(rowPlace);
  double columns = rows_[row].columns;
  double turn = longitudeDeg / 360;
  double columnPlace = (turn < 0 ? turn + 1 : turn) * columns;
  if (!clearOfEdges(columnPlace, columns / 360 * marginDeg)) {
    return false;
  }
  cell = {row, static_cast<std::uint32_t>(columnPlace)};
  return true;
}

bool LimbGrid::heightIn(const GridCell& cell, double& heightMetres) const {
  const GridRow& row = rows_[cell.row];
  const std::uint32_t j = cell.column;
  for (std::uint32_t k = 0; k < row.runCount; ++k) {
    const GridRun& run = runs_[row.firstRun + k];
    if (j >= run.firstColumn && j - run.firstColumn < run.cells) {
      heightMetres = height(run.firstHeight + (j - run.firstColumn));
      return true;
    }
  }
  return false;
}

double LimbGrid::rowLatitudeDeg(std::size_t row) const {
  return 90 - (static_cast<double>(row) + 0.5) / rowsPerDegree_;
}

double LimbGrid::columnLongitudeDeg(std::size_t row, std::uint32_t column) const {
  return (column + 0.5) * 360.0 / rows_[row].columns;
}

}  // namespace ocultacoes::sky
