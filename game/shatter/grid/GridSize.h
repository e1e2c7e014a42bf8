// Size checks for structure grids: extents whose cell count would overflow or exceed the
// largest grid a structure may have are refused before anything is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Orvane::Shatter {

// Largest grid of a structure, in cells; also the largest extent along any axis.
inline constexpr std::uint64_t kMaxGridCells = std::uint64_t{1} << 24;

// The number of cells of an X × Y × Z grid, or nothing when an extent is negative or the grid
// spans more than `limit` cells. A zero extent counts as one for the span, so that a grid of no
// cells cannot have extents whose loops would run for ever.
inline std::optional<std::uint64_t> BoundedCellCount(const std::array<std::int64_t, 3>& extents,
                                                     std::uint64_t limit = kMaxGridCells) {
  std::uint64_t span = 1, cells = 1;
  for (const std::int64_t extent : extents) {
    if (extent < 0 || static_cast<std::uint64_t>(extent) > limit) return std::nullopt;
    const std::uint64_t e = static_cast<std::uint64_t>(extent);
    span *= e == 0 ? 1 : e;  // both factors are at most `limit`, so the product cannot wrap
    if (span > limit) return std::nullopt;
    cells *= e;
  }
  return cells;
}

}  // namespace Orvane::Shatter
