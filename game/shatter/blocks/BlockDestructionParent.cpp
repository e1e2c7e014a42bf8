// Grid restore and flattening, the break search with its groups, and the grid listing.
#include "game/shatter/blocks/BlockDestructionParent.h"

#include <string>

#include "engine/log/Debug.h"
#include "game/shatter/authoring/ManualArrayLoader.h"
#include "game/shatter/blocks/Listing.h"
#include "game/shatter/grid/GridSize.h"
#include "game/shatter/host/BlockDestructionHost.h"

namespace Orvane::Shatter {

// Turns the stored flat array into a working grid and, when a piece breaks, drops whatever lost
// its hold as separate bodies. Start rebuilds the grid first, because LoadActionintoChildren can
// only hook pieces it finds there. A breaking piece then reaches CheckForBreak through its
// BreakTriggered, and each group found by the search goes to ProcessChildBreak. SerializedArray
// and ArraySizes are the stored form, ChildBlocks the working one; changes to the working grid
// reach the stored form only through FlattenArray.
void BlockDestructionParent::Start() {
  RestoreArray();
  ConfirmRegisteredWithHost();
  LoadActionintoChildren();
}

bool BlockDestructionParent::RestoreArray() {
  const auto [sx, sy, sz] = ArraySizes;
  const std::optional<std::uint64_t> expected = BoundedCellCount({sx, sy, sz});
  if (!expected || *expected != SerializedArray.size()) {
    // Dropping any earlier grid makes CheckForBreak, FlattenArray and the listing do nothing
    // instead of using stale cells.
    ChildBlocks.reset();
    Engine::Debug::LogError(name() + ": stored grid of " + std::to_string(sx) + " x " + std::to_string(sy) + " x " +
                                std::to_string(sz) + " cells has " + std::to_string(SerializedArray.size()) +
                                " entries; the structure cannot be restored.",
                            this);
    return false;
  }
  ChildBlocks.emplace(sx, sy, sz);
  for (std::size_t flat = 0; flat < SerializedArray.size(); ++flat)
    if (BlockDestructionChild* piece = SerializedArray[flat].get()) ChildBlocks->Set(flat, piece);
  return true;
}

void BlockDestructionParent::FlattenArray() {
  if (!ChildBlocks) return;
  ArraySizes = {ChildBlocks->SizeX(), ChildBlocks->SizeY(), ChildBlocks->SizeZ()};
  SerializedArray.assign(ChildBlocks->CellCount(), nullptr);
  for (std::size_t flat = 0; flat < ChildBlocks->CellCount(); ++flat) SerializedArray[flat] = ChildBlocks->Get(flat);
}

void BlockDestructionParent::LoadActionintoChildren() {
  if (!ChildBlocks) return;
  // The callback is kept by the piece, which may outlast the structure, so it holds a reference
  // and looks the structure up at each call.
  const Engine::Ref<BlockDestructionParent> self(this);
  for (std::size_t flat = 0; flat < ChildBlocks->CellCount(); ++flat)
    if (BlockDestructionChild* piece = ChildBlocks->Get(flat))
      piece->BreakTriggered = [self](BlockDestructionChild* broken) {
        if (BlockDestructionParent* structure = self.get()) structure->CheckForBreak(broken);
      };
}

Engine::GameObject* BlockDestructionParent::RequestObject(bool all) {
  if (all || !SeperatedBlockContainer.get()) return gameObject();
  return SeperatedBlockContainer.get();
}

void BlockDestructionParent::InitiateBreak(Engine::Transform* parent) {
  Destroyed = true;
  if (Disintergrate && ChildBlocks)
    for (std::size_t flat = 0; flat < ChildBlocks->CellCount(); ++flat)
      if (BlockDestructionChild* piece = ChildBlocks->Get(flat)) piece->InitiateBreak(nullptr);
  BreakFree(parent);
}

void BlockDestructionParent::NotifyDestruction() {
  if (BlockDestructionHost* host = HostContainer.get()) host->NotifyHostOfDestruction(this);
}

void BlockDestructionParent::CheckForBreak(BlockDestructionChild* child) {
  if (!ChildBlocks) return;
  const std::uint32_t number = ChildBlocks->NumberOf(child);
  if (ChildBlocks->cells().CellsOf(number) == 0) return;
  // ProcessDamage notifies before it calls InitiateBreak, so the piece is not yet marked Destroyed
  // and SyncLiveness would still count it as live. Clearing ahead of the Destructible test lets an
  // indestructible structure lose the cells too.
  ChildBlocks->cells().ClearPiece(number);
  if (!Destructible) return;
  ChildBlocks->SyncLiveness();
  const SearchResult result = ChildBlocks->cells().Separate();
  if (result.gapLayer) HasFullSeperation = true;
  // Resolve every group before breaking any off: the host may break further pieces meanwhile.
  std::vector<std::vector<BlockDestructionChild*>> groups;
  groups.reserve(result.groups.size());
  for (const auto& numbers : result.groups) {
    auto& group = groups.emplace_back();
    group.reserve(numbers.size());
    for (const std::uint32_t n : numbers)
      if (BlockDestructionChild* piece = ChildBlocks->PieceOf(n)) group.push_back(piece);
  }
  // A main break without pieces still goes through ProcessChildBreak, because that is where the
  // host is told.
  if (result.EmptyMainGroup()) ProcessChildBreak({}, true);
  // `groups` has one entry per result group, even if its pieces are gone, so the index still
  // matches mainGroup.
  for (std::size_t g = 0; g < groups.size(); ++g) ProcessChildBreak(groups[g], g == result.mainGroup);
  ChildBlocks->cells().RemoveSeparated(result);
}

void BlockDestructionParent::ProcessChildBreak(const std::vector<BlockDestructionChild*>& ToBeSeperated,
                                               bool mainBreak) {
  Engine::GameObject* container = Engine::GameObject::Create("Limb Breakaway");
  // Placed before the pieces are attached; they keep their world positions when reparented, and
  // moving the container afterwards would drag them along.
  container->transform()->SetPosition(transform()->position());
  const Engine::Ref<Engine::GameObject> containerRef(container);
  for (BlockDestructionChild* piece : ToBeSeperated)
    if (Engine::Ref<BlockDestructionChild>(piece).get()) piece->transform()->SetParent(container->transform(), true);
  // One body for the whole group: the pieces' colliders become its compound shape.
  container->AddComponent<Engine::Rigidbody>();
  if (HostContainer.get() && mainBreak) {
    // Set before the host is notified, so a RequestObject(false) made during that call already
    // gets the new container.
    SeperatedBlockContainer = container;
    HostContainer->NotifyHostOfDestruction(this);
  }
  // Looked up again because the host's reaction may have destroyed the container.
  if (Engine::GameObject* alive = containerRef.get()) Engine::Object::Destroy(alive, DestroyTime);
}

std::array<int, 3> BlockDestructionParent::FindChildPosition(const BlockDestructionChild* child) const {
  if (!ChildBlocks) return {-1, -1, -1};
  const auto flat = ChildBlocks->cells().FirstCellOf(ChildBlocks->NumberOf(child));
  if (!flat) return {-1, -1, -1};
  const int sz = ChildBlocks->SizeZ(), sy = ChildBlocks->SizeY();
  // Undoes the flat order, where z runs fastest. In a 2 x 3 x 4 grid, cell 23 gives x = 23 / 12 =
  // 1, y = (23 / 4) % 3 = 2 and z = 23 % 4 = 3.
  return {static_cast<int>(*flat / (static_cast<std::size_t>(sz) * sy)), static_cast<int>((*flat / sz) % sy),
          static_cast<int>(*flat % sz)};
}

// A missing grid gives no lines, while a grid without cells gives one line saying so.
std::vector<std::string> BlockDestructionParent::ArrayListing() const {
  std::vector<std::string> lines;
  if (!ChildBlocks) return lines;
  if (ChildBlocks->CellCount() == 0) {
    lines.push_back(gameObject()->name() + ": No entries found in the array.");
    return lines;
  }
  for (int x = 0; x < ChildBlocks->SizeX(); ++x)
    for (int y = 0; y < ChildBlocks->SizeY(); ++y)
      for (int z = 0; z < ChildBlocks->SizeZ(); ++z) {
        const BlockDestructionChild* piece = ChildBlocks->Get(x, y, z);
        lines.push_back(CellListingLine(x, y, z, piece ? &piece->gameObject()->name() : nullptr,
                                        piece && ChildBlocks->CellsOf(piece) > 1));
      }
  return lines;
}

void BlockDestructionParent::PrintArrayToConsole() const {
  for (const std::string& line : ArrayListing()) Engine::Debug::Log(line);
}

// Answers true at once if a loader is already attached, without asking it to search again;
// otherwise the answer is the new loader's search result.
bool BlockDestructionParent::AttachLoader() {
  if (GetComponent<ManualArrayLoader>()) return true;
  return gameObject()->AddComponent<ManualArrayLoader>()->FindConnection();
}

}  // namespace Orvane::Shatter
