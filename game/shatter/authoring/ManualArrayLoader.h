// Authoring helper beside a structure: edits a working copy of its grid cell by cell, checks
// that the pieces touch, crops the grid and saves it into the structure's stored array. The
// working grid never grows past kMaxGridCells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/shatter/blocks/BlockDestructionChild.h"
#include "game/shatter/grid/BlockGrid.h"

namespace Orvane::Shatter {

class BlockDestructionParent;

class ManualArrayLoader : public Engine::Component {
 public:
  Engine::Ref<BlockDestructionParent> Connection;
  BlockGrid<Engine::Ref<BlockDestructionChild>> tempContainer;
  Engine::Ref<BlockDestructionChild> ToConnect;
  std::int32_t PositionX = 0;
  std::int32_t PositionY = 0;
  std::int32_t PositionZ = 0;
  std::vector<std::string> NotesList;
  std::vector<Engine::Ref<BlockDestructionChild>> ReferenceList;

  bool FindConnection();
  void ClearContainer();
  // Answers whether the save went through.
  bool SaveContainer();
  void PrintArrayToInspector();
  void AddToArray();
  void RemoveFromArray();
  bool CheckIfNeighbouringBlock(int posx, int posy, int posz) const;
  void RemoveDuplicates();
  void PrintListToConsole() const;
  bool CheckArrayValid();
  // A piece outside the body of the first placed cell, with the first of its cells (flat
  // order) that is not connected to it.
  struct LooseCell {
    BlockDestructionChild* piece = nullptr;
    std::array<int, 3> cell{0, 0, 0};
  };
  // Every piece with a cell outside that body, in flat order; empty when CheckArrayValid
  // would answer true.
  std::vector<LooseCell> UnconnectedPieces() const;
  // Face-neighbour flood fill over non-empty cells of the working grid (explicit stack).
  void Search(BlockGrid<std::uint8_t>& checklist, int xpos, int ypos, int zpos) const;
  void ArrayShrinker();
};

}  // namespace Orvane::Shatter
