// Compact cell grid of piece numbers with the break search of a structure: bit rows for the
// occupied and live cells, word-parallel flood fills, separated groups in flat order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane::Shatter {

// Outcome of one search: the gap layer, the pieces that no longer hang on the anchor region
// and their groups (each listed in flat order of the piece's first cell).
struct SearchResult {
  std::optional<int> gapLayer;       // smallest x without a marked cell
  std::vector<std::uint32_t> separated;  // distinct pieces, flat order of first separated cell
  std::vector<std::vector<std::uint32_t>> groups;
  std::size_t mainGroup = 0;         // valid when groups is not empty
  // A gap exists but nothing separated: an empty main group is broken off.
  bool EmptyMainGroup() const { return groups.empty() && gapLayer.has_value(); }
};

// X × Y × Z cells, flat order x slowest and z fastest. Cell value 0 is empty; pieces are
// numbered from 1. A piece may fill several cells (a large piece). Per cell: the 32-bit piece
// number and two bits (occupied, live).
class ShatterGrid {
 public:
  ShatterGrid() = default;
  ShatterGrid(int sizeX, int sizeY, int sizeZ);

  int SizeX() const { return sizeX_; }
  int SizeY() const { return sizeY_; }
  int SizeZ() const { return sizeZ_; }
  std::size_t CellCount() const { return cells_.size(); }
  std::size_t Flat(int x, int y, int z) const {
    return (static_cast<std::size_t>(x) * sizeY_ + y) * sizeZ_ + z;
  }

  std::uint32_t At(std::size_t flat) const { return cells_[flat]; }
  // Puts `piece` into the cell (0 empties it); the cell is live unless the piece is dead.
  void Set(std::size_t flat, std::uint32_t piece);
  bool IsLive(std::size_t flat) const { return Bit(live_, flat); }
  // A dead piece still fills its cells but no longer conducts the anchor region.
  void SetPieceLive(std::uint32_t piece, bool live);
  bool PieceLive(std::uint32_t piece) const { return piece < pieces_.size() && !pieces_[piece].dead; }
  std::uint32_t CellsOf(std::uint32_t piece) const { return piece < pieces_.size() ? pieces_[piece].count : 0; }
  // First cell in flat order holding `piece`.
  std::optional<std::size_t> FirstCellOf(std::uint32_t piece) const;
  // Empties every cell of `piece`.
  void ClearPiece(std::uint32_t piece);
  bool HasLargePieces() const { return largePieces_ > 0; }

  // Marks the anchor region and works out the gap layer and the separated groups; the grid
  // itself is left as it is.
  SearchResult Separate();
  // Empties the cells of every separated piece of `result`.
  void RemoveSeparated(const SearchResult& result);
  // Clear, search and remove in one go: a piece's break without scene objects.
  SearchResult Break(std::uint32_t piece);
  // Whether the last Separate marked the cell as part of the anchor region.
  bool IsMarked(std::size_t flat) const { return !mark_.empty() && Bit(mark_, flat); }

 private:
  struct PieceInfo {
    std::uint32_t count = 0;
    std::uint32_t hint = 0;  // a cell last given to the piece
    bool dead = false;
  };

  bool Bit(const std::vector<std::uint64_t>& bits, std::size_t flat) const {
    return (bits[WordOf(flat)] & MaskOf(flat)) != 0;
  }
  std::size_t WordOf(std::size_t flat) const { return (flat / sizeZ_) * words_ + (flat % sizeZ_) / 64; }
  std::uint64_t MaskOf(std::size_t flat) const { return std::uint64_t{1} << ((flat % sizeZ_) % 64); }
  void ClearCell(std::size_t flat);
  // Grows the region of `allowed` cells that holds `start` into `mark` (zero in the rows it
  // reaches); records every row it touched in `touched`.
  void FloodFill(const std::vector<std::uint64_t>& allowed, std::vector<std::uint64_t>& mark, std::size_t start,
                 std::vector<std::uint32_t>& touched);
  void GroupsBySets(SearchResult& result);
  void GroupsByWalk(SearchResult& result);

  int sizeX_ = 0, sizeY_ = 0, sizeZ_ = 0;
  std::size_t words_ = 0;  // 64-bit words per row (one row per x, y)
  std::vector<std::uint32_t> cells_;
  std::vector<std::uint64_t> occupied_, live_;
  std::vector<PieceInfo> pieces_;
  std::size_t largePieces_ = 0;
  // Scratch of the last search.
  std::vector<std::uint64_t> mark_, sep_, comp_;
  std::vector<std::uint32_t> stack_, touched_;
};

}  // namespace Orvane::Shatter
