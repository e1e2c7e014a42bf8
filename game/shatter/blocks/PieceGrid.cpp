// Piece numbering and liveness for the structure's search grid.
#include "game/shatter/blocks/PieceGrid.h"

#include "game/shatter/blocks/BlockDestructionChild.h"

namespace Orvane::Shatter {

// Numbers the pieces so that the search grid can store numbers, with 0 for an empty cell. NumberOf
// also compares the stored reference, since a new piece may reuse the address of a removed one.
std::uint32_t PieceGrid::NumberOf(const BlockDestructionChild* piece) const {
  if (!piece) return 0;
  const auto found = numbers_.find(piece);
  if (found == numbers_.end() || pieces_[found->second].get() != piece) return 0;
  return found->second;
}

void PieceGrid::Set(std::size_t flat, BlockDestructionChild* piece) {
  std::uint32_t number = NumberOf(piece);
  if (piece && number == 0) {
    number = static_cast<std::uint32_t>(pieces_.size());
    pieces_.emplace_back(piece);
    numbers_[piece] = number;
  }
  if (piece) cells_.SetPieceLive(number, !piece->Destroyed);
  cells_.Set(flat, number);
}

void PieceGrid::SyncLiveness() {
  for (std::uint32_t n = 1; n < pieces_.size(); ++n) {
    if (cells_.CellsOf(n) == 0) continue;
    const BlockDestructionChild* piece = pieces_[n].get();
    // A removed piece loses its cells; a broken one keeps them but no longer counts as live.
    if (!piece)
      cells_.ClearPiece(n);
    else
      cells_.SetPieceLive(n, !piece->Destroyed);
  }
}

}  // namespace Orvane::Shatter
