// A breakable structure: a grid of pieces anchored on layer x = 0; after each break the pieces
// that lost the anchor fall off in connected groups.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/shatter/blocks/BlockDestructionChild.h"
#include "game/shatter/blocks/PieceGrid.h"
#include "game/shatter/core/BlockDestructionBase.h"

namespace Orvane::Shatter {

class BlockDestructionParent : public BlockDestructionBase {
 public:
  bool Disintergrate = false;
  std::optional<PieceGrid> ChildBlocks;
  std::vector<Engine::Ref<BlockDestructionChild>> SerializedArray;
  std::array<std::int32_t, 3> ArraySizes{0, 0, 0};
  Engine::Ref<Engine::GameObject> SeperatedBlockContainer;
  bool HasFullSeperation = false;

  // First frame: rebuild the grid, confirm registration, wire the pieces.
  void Start() override;
  void Update() override {}

  // Rebuilds ChildBlocks from the stored flat array. A flat array whose length is not
  // X × Y × Z (or negative extents, or a grid larger than kMaxGridCells) leaves the grid
  // missing and logs an error; answers whether the grid was rebuilt.
  bool RestoreArray();
  void FlattenArray();
  void LoadActionintoChildren();

  Engine::GameObject* RequestObject(bool all) override;
  void InitiateBreak(Engine::Transform* parent) override;
  void NotifyDestruction() override;

  // The break search after `child` broke: everything that no longer hangs on the anchor
  // region falls off in groups.
  void CheckForBreak(BlockDestructionChild* child);
  // Breaks one group off under a new "Limb Breakaway" body.
  void ProcessChildBreak(const std::vector<BlockDestructionChild*>& ToBeSeperated, bool mainBreak);
  // First cell in flat order that holds `child`, or (-1, -1, -1).
  std::array<int, 3> FindChildPosition(const BlockDestructionChild* child) const;

  std::vector<std::string> ArrayListing() const;
  void PrintArrayToConsole() const;
  bool AttachLoader();
};

}  // namespace Orvane::Shatter
