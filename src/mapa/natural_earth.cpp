#include "mapa/natural_earth.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace ocultacoes::mapa {
namespace {

// Generated once from the Natural Earth shapefile; see data/naturalearth.
#include "naturalearth_110m.inc"

// The quantisation grid of the finer data: degree = translate + step * n.
struct FineGrid {
  double lonStep, latStep;
  double lonTranslate, latTranslate;
};

// Generated once from npm world-atlas; see data/naturalearth.
#include "naturalearth_fine.inc"

// The value of a letter of the code's alphabet (A-Z a-z 0-9 - _).
int letterValue(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  return c == '-' ? 62 : 63;
}

// A layer decoded once from its code: per line, the first grid point and
// then the steps from point to point, each number zigzag-coded in base-32
// digits (low digit first; the sixth bit of a letter says more follow).
class DecodedLayer {
 public:
  template <std::size_t NCounts, std::size_t NCode>
  DecodedLayer(const FineGrid& grid, const int (&counts)[NCounts],
               const char* const (&code)[NCode]) {
    std::size_t piece = 0;
    std::string_view letters = code[0];
    std::size_t at = 0;
    auto nextNumber = [&]() {
      long value = 0;
      long weight = 1;
      for (;;) {
        while (at == letters.size() && piece + 1 < NCode) {
          letters = code[++piece];
          at = 0;
        }
        int v = letterValue(letters[at++]);
        value += (v & 31) * weight;
        weight *= 32;
        if ((v & 32) == 0) {
          break;
        }
      }
      return (value & 1) ? -(value + 1) / 2 : value / 2;
    };
    for (int count : counts) {
      lines_.push_back({static_cast<int>(points_.size()), count});
      long x = 0, y = 0;
      for (int i = 0; i < count; ++i) {
        x += nextNumber();
        y += nextNumber();
        points_.push_back({static_cast<float>(grid.lonTranslate + grid.lonStep * x),
                           static_cast<float>(grid.latTranslate + grid.latStep * y)});
      }
    }
  }

  NaturalEarthLayer layer() const { return {points_, lines_}; }

 private:
  std::vector<NaturalEarthPoint> points_;
  std::vector<NaturalEarthLine> lines_;
};

}  // namespace

const char* detailName(MapDetail detail) {
  switch (detail) {
    case MapDetail::Coarse110m:
      return "1:110m";
    case MapDetail::Medium50m:
      return "1:50m";
    case MapDetail::Fine10m:
      break;
  }
  return "1:10m";
}

NaturalEarthLayer landRings(MapDetail detail) {
  switch (detail) {
    case MapDetail::Coarse110m:
      break;
    case MapDetail::Medium50m: {
      static const DecodedLayer layer(kLand50mGrid, kLand50mCounts, kLand50mCode);
      return layer.layer();
    }
    case MapDetail::Fine10m: {
      static const DecodedLayer layer(kLand10mGrid, kLand10mCounts, kLand10mCode);
      return layer.layer();
    }
  }
  return {kLandPoints, kLandLines};
}

NaturalEarthLayer borderLines(MapDetail detail) {
  switch (detail) {
    case MapDetail::Coarse110m:
      break;
    case MapDetail::Medium50m: {
      static const DecodedLayer layer(kBorder50mGrid, kBorder50mCounts, kBorder50mCode);
      return layer.layer();
    }
    case MapDetail::Fine10m: {
      static const DecodedLayer layer(kBorder10mGrid, kBorder10mCounts, kBorder10mCode);
      return layer.layer();
    }
  }
  return {kBorderPoints, kBorderLines};
}

}  // namespace ocultacoes::mapa
