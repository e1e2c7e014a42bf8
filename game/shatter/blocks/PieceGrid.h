// The working grid of a structure: piece references over the compact search grid.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "game/shatter/grid/ShatterGrid.h"

namespace Orvane::Shatter {

class BlockDestructionChild;

// X × Y × Z cells of piece references. A removed piece reads as an empty cell.
class PieceGrid {
 public:
  PieceGrid(int sizeX, int sizeY, int sizeZ) : cells_(sizeX, sizeY, sizeZ), pieces_(1) {}

  int SizeX() const { return cells_.SizeX(); }
  int SizeY() const { return cells_.SizeY(); }
  int SizeZ() const { return cells_.SizeZ(); }
  std::size_t CellCount() const { return cells_.CellCount(); }
  std::size_t Flat(int x, int y, int z) const { return cells_.Flat(x, y, z); }

  BlockDestructionChild* Get(std::size_t flat) const { return PieceOf(cells_.At(flat)); }
  BlockDestructionChild* Get(int x, int y, int z) const { return Get(Flat(x, y, z)); }
  void Set(std::size_t flat, BlockDestructionChild* piece);
  void Set(int x, int y, int z, BlockDestructionChild* piece) { Set(Flat(x, y, z), piece); }

  // The piece's number in the search grid, 0 when it has none.
  std::uint32_t NumberOf(const BlockDestructionChild* piece) const;
  BlockDestructionChild* PieceOf(std::uint32_t number) const {
    return number < pieces_.size() ? pieces_[number].get() : nullptr;
  }
  std::uint32_t CellsOf(const BlockDestructionChild* piece) const { return cells_.CellsOf(NumberOf(piece)); }

  // Empties the cells of removed pieces and takes broken pieces out of the anchor region.
  void SyncLiveness();
  ShatterGrid& cells() { return cells_; }
  const ShatterGrid& cells() const { return cells_; }

 private:
  ShatterGrid cells_;
  std::vector<Engine::Ref<BlockDestructionChild>> pieces_;  // by number; 0 unused
  std::unordered_map<const BlockDestructionChild*, std::uint32_t> numbers_;
};

}  // namespace Orvane::Shatter
