// A plain three-dimensional grid of values in flat order (x slowest, z fastest).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Orvane::Shatter {

// Keeps one value per cell in a single vector and maps coordinates to it through Flat. Neither at
// nor the subscript operators check bounds, so Inside is the test to make beforehand.
template <class T>
class BlockGrid {
 public:
  BlockGrid() = default;
  // Extents must not be negative, since the casts would turn -1 into a huge count.
  BlockGrid(int sizeX, int sizeY, int sizeZ)
      : size_{sizeX, sizeY, sizeZ},
        cells_(static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY) * static_cast<std::size_t>(sizeZ)) {}

  int SizeX() const { return size_[0]; }
  int SizeY() const { return size_[1]; }
  int SizeZ() const { return size_[2]; }
  std::array<int, 3> Extents() const { return size_; }
  std::size_t CellCount() const { return cells_.size(); }
  bool Inside(int x, int y, int z) const {
    return x >= 0 && y >= 0 && z >= 0 && x < size_[0] && y < size_[1] && z < size_[2];
  }
  std::size_t Flat(int x, int y, int z) const {
    // In a 2 × 3 × 4 grid, (1, 2, 3) gives (1 * 3 + 2) * 4 + 3 = 23, the last cell.
    return (static_cast<std::size_t>(x) * size_[1] + y) * size_[2] + z;
  }
  T& at(int x, int y, int z) { return cells_[Flat(x, y, z)]; }
  const T& at(int x, int y, int z) const { return cells_[Flat(x, y, z)]; }
  T& operator[](std::size_t flat) { return cells_[flat]; }
  const T& operator[](std::size_t flat) const { return cells_[flat]; }

 private:
  std::array<int, 3> size_{0, 0, 0};
  std::vector<T> cells_;
};

}  // namespace Orvane::Shatter
