// Cell edits, connectivity check, cropping and saving of a structure's working grid.
#include "game/shatter/authoring/ManualArrayLoader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "engine/log/Debug.h"
#include "game/shatter/blocks/BlockDestructionParent.h"
#include "game/shatter/blocks/Listing.h"
#include "game/shatter/grid/GridSize.h"

namespace Orvane::Shatter {
namespace {
// Edits a working copy of a structure's grid, tempContainer, and writes it back on request.
// FindConnection must run first: it remembers the structure and copies its cells in. AddToArray
// and RemoveFromArray then change the cell at the Position values, using ToConnect as the piece.
// SaveContainer crops and checks the copy, and only a connected grid replaces the structure's
// cells. PrintArrayToInspector rebuilds the two lists from the working grid, so code that changes
// the grid calls it afterwards to keep them in step.
constexpr const char* kNegative = "Position values corresponds to Array positions, as such they cant be negative.";
constexpr const char* kTooLarge =
    "Position values would grow the Array past 16777216 cells, the most a structure holds.";
}  // namespace

// Answers false and leaves the working grid as it was when no structure sits on the same object.
bool ManualArrayLoader::FindConnection() {
  BlockDestructionParent* structure = GetComponent<BlockDestructionParent>();
  if (!structure) return false;
  Connection = structure;
  // Has to come before ChildBlocks is read, so that the copy takes the grid as it stands after the
  // restore.
  structure->RestoreArray();
  if (structure->ChildBlocks) {
    const PieceGrid& grid = *structure->ChildBlocks;
    tempContainer = BlockGrid<Engine::Ref<BlockDestructionChild>>(grid.SizeX(), grid.SizeY(), grid.SizeZ());
    // Both grids have the same extents, so one flat index names the same cell in each.
    for (std::size_t flat = 0; flat < grid.CellCount(); ++flat) tempContainer[flat] = grid.Get(flat);
  } else {
    tempContainer = {};
    structure->ChildBlocks.emplace(0, 0, 0);
  }
  PrintArrayToInspector();
  return true;
}

// Clears only the working side: Connection and ToConnect stay, and the structure keeps its cells
// until a save.
void ManualArrayLoader::ClearContainer() {
  tempContainer = {};
  PositionX = PositionY = PositionZ = 0;
  PrintArrayToInspector();
}

// Writes one entry per cell into both lists, empty cells included, with z running fastest. Entry i
// of NotesList therefore describes the same cell as entry i of ReferenceList.
void ManualArrayLoader::PrintArrayToInspector() {
  NotesList.clear();
  ReferenceList.clear();
  NotesList.reserve(tempContainer.CellCount());
  ReferenceList.reserve(tempContainer.CellCount());
  // Cells per piece in one pass, so that the listing stays linear in the grid's size.
  std::unordered_map<const BlockDestructionChild*, std::size_t> cellsOf;
  for (std::size_t i = 0; i < tempContainer.CellCount(); ++i)
    if (const BlockDestructionChild* piece = tempContainer[i].get()) ++cellsOf[piece];
  for (int x = 0; x < tempContainer.SizeX(); ++x)
    for (int y = 0; y < tempContainer.SizeY(); ++y)
      for (int z = 0; z < tempContainer.SizeZ(); ++z) {
        BlockDestructionChild* piece = tempContainer.at(x, y, z).get();
        // The last argument marks a piece that fills more than one cell; an empty cell passes a
        // null name.
        NotesList.push_back(
            CellListingLine(x, y, z, piece ? &piece->gameObject()->name() : nullptr, piece && cellsOf[piece] > 1));
        ReferenceList.emplace_back(piece);
      }
}

// Prints the lines as they were last built; it does not refresh them from the grid.
void ManualArrayLoader::PrintListToConsole() const {
  for (const std::string& line : NotesList) Engine::Debug::Log(line, this);
}

bool ManualArrayLoader::CheckIfNeighbouringBlock(int posx, int posy, int posz) const {
  const BlockDestructionChild* piece = ToConnect.get();
  if (!piece) return false;
  for (int x = 0; x < tempContainer.SizeX(); ++x)
    for (int y = 0; y < tempContainer.SizeY(); ++y)
      for (int z = 0; z < tempContainer.SizeZ(); ++z)
        if (tempContainer.at(x, y, z).get() == piece &&
            (std::abs(x - posx) == 1 || std::abs(y - posy) == 1 || std::abs(z - posz) == 1))
          return true;
  return false;
}

// Empties each cell that holds ToConnect, without changing the extents.
void ManualArrayLoader::RemoveDuplicates() {
  const BlockDestructionChild* piece = ToConnect.get();
  if (!piece) return;
  for (std::size_t i = 0; i < tempContainer.CellCount(); ++i)
    if (tempContainer[i].get() == piece) tempContainer[i] = nullptr;
}

// Places ToConnect at the Position values, growing the grid if needed. Both refusals come before
// the first change, so a rejected call leaves grid and lists untouched. With no ToConnect the
// target cell is emptied.
void ManualArrayLoader::AddToArray() {
  if (PositionX < 0 || PositionY < 0 || PositionZ < 0) {
    Engine::Debug::LogError(kNegative, this);
    return;
  }
  // The grown extents, in 64 bits so that a position near the integer limit cannot wrap; a
  // grid past the structure limit is refused before anything changes.
  const std::array<std::int64_t, 3> grown{std::max<std::int64_t>(tempContainer.SizeX(), std::int64_t{PositionX} + 1),
                                          std::max<std::int64_t>(tempContainer.SizeY(), std::int64_t{PositionY} + 1),
                                          std::max<std::int64_t>(tempContainer.SizeZ(), std::int64_t{PositionZ} + 1)};
  if (!BoundedCellCount(grown)) {
    Engine::Debug::LogError(kTooLarge, this);
    return;
  }
  // If the check answers false, the piece's old cells are emptied and it moves to the new one;
  // otherwise it keeps them and gains a cell.
  if (!CheckIfNeighbouringBlock(PositionX, PositionY, PositionZ)) RemoveDuplicates();
  // The casts cannot lose anything: each extent is at least 1, so none exceeds the accepted cell
  // count.
  const int sx = static_cast<int>(grown[0]), sy = static_cast<int>(grown[1]), sz = static_cast<int>(grown[2]);
  if (sx != tempContainer.SizeX() || sy != tempContainer.SizeY() || sz != tempContainer.SizeZ()) {
    // This grid hides the extents array of the same name, so the sizes come from sx, sy and sz.
    // Old cells keep their coordinates.
    BlockGrid<Engine::Ref<BlockDestructionChild>> grown(sx, sy, sz);
    for (int x = 0; x < tempContainer.SizeX(); ++x)
      for (int y = 0; y < tempContainer.SizeY(); ++y)
        for (int z = 0; z < tempContainer.SizeZ(); ++z) grown.at(x, y, z) = tempContainer.at(x, y, z);
    tempContainer = std::move(grown);
  }
  tempContainer.at(PositionX, PositionY, PositionZ) = ToConnect;
  PrintArrayToInspector();
}

// Empties a single cell, and only if it holds ToConnect; other cells of that piece stay, and the
// extents do not shrink.
void ManualArrayLoader::RemoveFromArray() {
  if (PositionX < 0 || PositionY < 0 || PositionZ < 0) {
    Engine::Debug::LogError(kNegative, this);
    return;
  }
  if (!tempContainer.Inside(PositionX, PositionY, PositionZ)) {
    Engine::Debug::LogError("Position values fall outside the Array.", this);
    return;
  }
  auto& cell = tempContainer.at(PositionX, PositionY, PositionZ);
  // The first test sends an empty cell to the warning even when ToConnect is empty too.
  if (cell.get() && cell.get() == ToConnect.get())
    cell = nullptr;
  else
    Engine::Debug::LogWarning((ToConnect.get() ? ToConnect->gameObject()->name() : std::string()) +
                                  ": Was not found at this position.",
                              this);
  PrintArrayToInspector();
}

void ManualArrayLoader::ArrayShrinker() {
  const std::array<int, 3> size = tempContainer.Extents();
  // Low starts past the end and high before the start, so the first filled cell sets both.
  std::array<int, 3> low{size[0], size[1], size[2]}, high{-1, -1, -1};
  for (int x = 0; x < size[0]; ++x)
    for (int y = 0; y < size[1]; ++y)
      for (int z = 0; z < size[2]; ++z) {
        if (!tempContainer.at(x, y, z).get()) continue;
        const std::array<int, 3> at{x, y, z};
        for (int a = 0; a < 3; ++a) {
          low[a] = std::min(low[a], at[a]);
          high[a] = std::max(high[a], at[a]);
        }
      }
  // Without a filled cell high is still -1; the full range is put back, and the grid counts as
  // unchanged.
  for (int a = 0; a < 3; ++a)
    if (high[a] < 0) {
      low[a] = 0;
      high[a] = size[a] - 1;
    }
  bool same = true;
  for (int a = 0; a < 3; ++a) same = same && low[a] == 0 && high[a] == size[a] - 1;
  if (same || high[0] == 0 || high[1] == 0 || high[2] == 0) return;
  BlockGrid<Engine::Ref<BlockDestructionChild>> cropped(high[0] - low[0] + 1, high[1] - low[1] + 1,
                                                        high[2] - low[2] + 1);
  // Cells shift down by low: with x filled from 1 to 3 in a grid 5 wide, the result is 3 wide and
  // x 1 becomes 0. The Position values are not shifted along.
  for (int x = low[0]; x <= high[0]; ++x)
    for (int y = low[1]; y <= high[1]; ++y)
      for (int z = low[2]; z <= high[2]; ++z)
        cropped.at(x - low[0], y - low[1], z - low[2]) = tempContainer.at(x, y, z);
  tempContainer = std::move(cropped);
}

// Marks the filled cells reachable from the start. The checklist must have the working grid's
// extents, since both are read with the same coordinates.
void ManualArrayLoader::Search(BlockGrid<std::uint8_t>& checklist, int xpos, int ypos, int zpos) const {
  constexpr int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<std::array<int, 3>> stack{{xpos, ypos, zpos}};
  while (!stack.empty()) {
    const auto [x, y, z] = stack.back();
    stack.pop_back();
    // Inside must be tested first, because neighbours are pushed without a bounds check. A cell
    // may be pushed several times; its mark discards the repeats and lets the loop end.
    if (!tempContainer.Inside(x, y, z) || checklist.at(x, y, z) || !tempContainer.at(x, y, z).get()) continue;
    checklist.at(x, y, z) = 1;
    for (const auto& n : d) stack.push_back({x + n[0], y + n[1], z + n[2]});
  }
}

// Floods from the first filled cell and compares counts: 5 filled cells with 3 marked means two
// lie apart, so the answer is false. The grid is cropped on the way, so even a failed check can
// change extents and coordinates.
bool ManualArrayLoader::CheckArrayValid() {
  ArrayShrinker();
  PrintArrayToInspector();
  // An empty grid counts as valid.
  if (tempContainer.SizeX() == 0) return true;
  BlockGrid<std::uint8_t> checklist(tempContainer.SizeX(), tempContainer.SizeY(), tempContainer.SizeZ());
  std::size_t filled = 0;
  bool searched = false;
  for (int x = 0; x < tempContainer.SizeX(); ++x)
    for (int y = 0; y < tempContainer.SizeY(); ++y)
      for (int z = 0; z < tempContainer.SizeZ(); ++z) {
        if (!tempContainer.at(x, y, z).get()) continue;
        ++filled;
        if (!searched) {
          Search(checklist, x, y, z);
          searched = true;
        }
      }
  std::size_t marked = 0;
  for (std::size_t i = 0; i < checklist.CellCount(); ++i) marked += checklist[i] ? 1 : 0;
  return marked == filled;
}

// Works on the grid as it stands, without cropping, so the cells reported match the current
// coordinates.
std::vector<ManualArrayLoader::LooseCell> ManualArrayLoader::UnconnectedPieces() const {
  std::vector<LooseCell> loose;
  BlockGrid<std::uint8_t> checklist(tempContainer.SizeX(), tempContainer.SizeY(), tempContainer.SizeZ());
  bool searched = false;
  std::unordered_map<const BlockDestructionChild*, bool> listed;
  for (int x = 0; x < tempContainer.SizeX(); ++x)
    for (int y = 0; y < tempContainer.SizeY(); ++y)
      for (int z = 0; z < tempContainer.SizeZ(); ++z) {
        BlockDestructionChild* piece = tempContainer.at(x, y, z).get();
        if (!piece) continue;
        // The first filled cell in scan order defines the body; the cells before it are empty, so
        // none was judged too early.
        if (!searched) {
          Search(checklist, x, y, z);
          searched = true;
        }
        // Listing is per piece, not per cell, so a piece with several loose cells appears once,
        // with the first. A piece partly inside the body is listed too.
        if (!checklist.at(x, y, z) && !listed[piece]) {
          listed[piece] = true;
          loose.push_back({piece, {x, y, z}});
        }
      }
  return loose;
}

bool ManualArrayLoader::SaveContainer() {
  const bool valid = CheckArrayValid();
  BlockDestructionParent* structure = Connection.get();
  if (valid && structure) {
    // A fresh grid takes the cropped extents and drops the old cells, so only filled cells need to
    // be set.
    structure->ChildBlocks.emplace(tempContainer.SizeX(), tempContainer.SizeY(), tempContainer.SizeZ());
    for (std::size_t flat = 0; flat < tempContainer.CellCount(); ++flat)
      if (BlockDestructionChild* piece = tempContainer[flat].get()) structure->ChildBlocks->Set(flat, piece);
    // Comes after the cells are set, so that it works on the new grid.
    structure->FlattenArray();
    Engine::Debug::Log("Array Valid, Save Successful", this);
  } else {
    Engine::Debug::LogError("Array Invalid: All Entries much be connected to eachother by at least one direction.", this);
  }
  PrintArrayToInspector();
  // False as well when the grid is valid but no structure is connected.
  return valid && structure;
}

}  // namespace Orvane::Shatter
