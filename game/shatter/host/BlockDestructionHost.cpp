// Branch graph of the host: destruction walk, checks and repair, authoring edits, listing.
#include "game/shatter/host/BlockDestructionHost.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "game/shatter/authoring/ManualHostLoader.h"
#include "game/shatter/blocks/BlockDestructionChild.h"
#include "game/shatter/host/BranchEntry.h"

namespace Orvane::Shatter {
namespace {
// Holds the branch graph in two tables that must agree: Parents lists the registered blocks, and
// ChildrenIds holds one text entry per block, headed by that block's ID. A breaking block reaches
// NotifyHostOfDestruction, which hands its branches to AttachToSeperation, and that recurses down
// the graph using ConnectedCheck as a visited table indexed like Parents. The walk runs only while
// Valid is set, which CheckValidity does after repairing the tables, searching for loops and
// comparing each block's HostContainer. The edit methods clear Valid, so a CheckValidity call has
// to follow them before destruction is handled again.
constexpr const char* kNullBranch = "Null branch found, check canceled and attempting to validate, please try again.";
}

// The check comes first because its repair can shrink Parents, and ConnectedCheck must match the
// repaired size. A true flag means the block has not been detached yet.
void BlockDestructionHost::Start() {
  if (!Parents) return;
  CheckValidity(false);
  ConnectedCheck = std::vector<bool>(Parents->size(), true);
}

int BlockDestructionHost::EntryIndex(const std::string& id) const {
  if (!ChildrenIds) return -1;
  for (std::size_t i = 0; i < ChildrenIds->size(); ++i)
    if (EntryHead((*ChildrenIds)[i]) == id) return static_cast<int>(i);
  return -1;
}

BlockDestructionBase* BlockDestructionHost::BlockWithId(const std::string& id) const {
  if (!Parents) return nullptr;
  for (const auto& ref : *Parents)
    if (BlockDestructionBase* block = ref.get(); block && block->ID == id) return block;
  return nullptr;
}

int BlockDestructionHost::ParentIndex(const BlockDestructionBase* block) const {
  if (!Parents || !block) return -1;
  for (std::size_t i = 0; i < Parents->size(); ++i)
    if ((*Parents)[i].get() == block) return static_cast<int>(i);
  return -1;
}

// Does nothing while the host is not Valid or the block is not in Parents. The block is assumed to
// be breaking already, so only its branches are broken here.
void BlockDestructionHost::NotifyHostOfDestruction(BlockDestructionBase* obj) {
  if (!Valid || ParentIndex(obj) < 0) return;
  if (!ConnectedCheck) ConnectedCheck.emplace();
  // Resizing keeps the flags of blocks already detached and gives newly added slots true.
  ConnectedCheck->resize(Parents->size(), true);
  if (dynamic_cast<BlockDestructionChild*>(obj))
    for (std::size_t i = 0; i < Parents->size(); ++i)
      if ((*Parents)[i].get() == obj) (*ConnectedCheck)[i] = false;
  const int entry = EntryIndex(obj->ID);
  if (entry < 0) return;
  // The reference is read again for each branch, because breaking one branch can run code that
  // destroys the object the next would attach to.
  const Engine::Ref<Engine::GameObject> attachment(obj->RequestObject(false));
  const std::vector<std::string> segments = SplitEntry((*ChildrenIds)[entry]);
  for (std::size_t s = 1; s < segments.size(); ++s) AttachToSeperation(attachment.get(), segments[s]);
}

// Breaks one block and then its branches, depth first. With entries "A|B|C" and "B|D", breaking A
// attaches B to A's object, then D to B's own object, and finally C to A's object.
void BlockDestructionHost::AttachToSeperation(Engine::GameObject* parent, const std::string& child) {
  // A block whose object is already gone is skipped.
  const Engine::Ref<BlockDestructionBase> block(BlockWithId(child));
  if (!block.get()) return;
  const int index = ParentIndex(block.get());
  if (!ConnectedCheck) ConnectedCheck.emplace();
  ConnectedCheck->resize(Parents->size(), true);
  // The index is valid because BlockWithId has just found the block in Parents. The flag is
  // cleared before any break code runs, so a block reached again through a second parent or a
  // nested notification is not broken twice.
  if (!(*ConnectedCheck)[index]) return;
  (*ConnectedCheck)[index] = false;
  const int entry = EntryIndex(child);
  if (entry < 0) return;
  // The segments are copied before the block is notified, so the loop below does not depend on
  // ChildrenIds staying unchanged.
  const std::vector<std::string> segments = SplitEntry((*ChildrenIds)[entry]);
  // Taken before NotifyDestruction, which may destroy the parent; a parent lost that way then
  // reads as null below.
  const Engine::Ref<Engine::GameObject> parentRef(parent);
  block->NotifyDestruction();
  if (!block.get()) return;
  Engine::GameObject* rideWith = parentRef.get();
  // A null transform, passed when Disintegrate is set or the parent is gone, leaves the block with
  // nothing to ride on.
  block->InitiateBreak(Disintegrate || !rideWith ? nullptr : rideWith->transform());
  if (segments.size() < 2 || !block.get()) return;
  const Engine::Ref<Engine::GameObject> own(block->RequestObject(true));
  for (std::size_t s = 1; s < segments.size(); ++s) AttachToSeperation(own.get(), segments[s]);
}

// Needs both a Parents reference and an entry headed by the block's ID. A null block fails the
// first test, so its ID is not read. A mismatch still answers false after the repair, which drops
// the half that is registered instead of adding the missing one.
bool BlockDestructionHost::ConfirmRegistered(BlockDestructionBase* reg) {
  if (ParentIndex(reg) >= 0 && EntryIndex(reg->ID) >= 0) return true;
  ValidateBranchesAndInterfaces();
  return false;
}

// An entry without a bar has a head and no branches. An unregistered block answers false, not
// true.
bool BlockDestructionHost::IsEndBranch(const BlockDestructionBase* block) const {
  if (!block) return false;
  const int entry = EntryIndex(block->ID);
  return entry >= 0 && (*ChildrenIds)[entry].find('|') == std::string::npos;
}

// The full check runs once and its result is kept in Valid; later calls return that result unless
// log is true, which forces a new run.
bool BlockDestructionHost::CheckValidity(bool log) {
  if (!performedCheck || log) {
    Valid = false;
    // Repair goes before the loop search, because the search fails on a dead reference or a block
    // without an entry.
    ValidateBranchesAndInterfaces();
    if (!InfiniteBranchChecker()) {
      if (log) Engine::Debug::LogError("Infinite loop checker failed: Validation failed", this);
    } else if (Parents && !Parents->empty()) {
      Valid = true;
      // One block that names another host, or none, is enough to make the whole structure invalid.
      // The loop still continues, so that a logging run names each mismatch.
      for (const auto& ref : *Parents) {
        BlockDestructionBase* block = ref.get();
        if (block && block->HostContainer.get() == this) continue;
        if (log && block)
          Engine::Debug::LogError(block->gameObject()->name() + " - Host Container doesnt match this object: Validation failed",
                                  this);
        Valid = false;
      }
    } else if (log) {
      Engine::Debug::Log("Empty structure is invalid by default", this);
    }
    // Several parents do not affect Valid; this call matters only for its warnings.
    MulitpleParentCheck(log);
    performedCheck = true;
  }
  if (ChildrenIds) PrintedIds = *ChildrenIds;
  return Valid;
}

// Drops blocks first and entries second, so entries and branches naming a block removed in the
// first pass go too. If B is gone, "A|B|C" becomes "A|C" and "B|D" disappears, while D keeps its
// own entry. Nothing changes when either table is absent.
void BlockDestructionHost::ValidateBranchesAndInterfaces() {
  if (!Parents || !ChildrenIds) return;
  std::erase_if(*Parents, [&](const Engine::Ref<BlockDestructionBase>& ref) {
    const BlockDestructionBase* block = ref.get();
    return !block || EntryIndex(block->ID) < 0;
  });
  std::vector<std::string> kept;
  kept.reserve(ChildrenIds->size());
  for (const std::string& entry : *ChildrenIds) {
    std::vector<std::string> segments = SplitEntry(entry);
    if (!BlockWithId(segments[0])) continue;
    std::vector<std::string> rewritten{segments[0]};
    for (std::size_t s = 1; s < segments.size(); ++s)
      if (BlockWithId(segments[s])) rewritten.push_back(segments[s]);
    kept.push_back(JoinEntry(rewritten));
  }
  *ChildrenIds = std::move(kept);
}

// Tries each registered block as the origin of a search. Absent tables count as free of loops. A
// dead reference or missing entry triggers a repair and an immediate false, since the repair
// changes the tables being iterated; a later call may then succeed.
bool BlockDestructionHost::InfiniteBranchChecker() {
  if (!Parents || !ChildrenIds) return true;
  for (std::size_t i = 0; i < Parents->size(); ++i) {
    const BlockDestructionBase* block = (*Parents)[i].get();
    const int entry = block ? EntryIndex(block->ID) : -1;
    if (entry < 0) {
      Engine::Debug::LogWarning(kNullBranch, this);
      ValidateBranchesAndInterfaces();
      return false;
    }
    if (!InfiniteSearch(block, (*ChildrenIds)[entry])) return false;
  }
  return true;
}

bool BlockDestructionHost::InfiniteSearch(const BlockDestructionBase* origin, const std::string& branch) {
  std::vector<std::string> path;
  std::unordered_set<std::string> cleared;
  return Walk(origin, branch, path, cleared);
}

// Depth-first search in which path holds the blocks being descended through and cleared those
// already explored without a loop. With "A|B|C", "B|D", "C|D" and "D", D is cleared under B and
// skipped under C. Were D's entry "D|B", the path B, D would meet B again and fail.
bool BlockDestructionHost::Walk(const BlockDestructionBase* origin, const std::string& branch,
                                std::vector<std::string>& path, std::unordered_set<std::string>& cleared) {
  // The branch may refer to an element of ChildrenIds, which a repair replaces, so the loop works
  // on its own copies.
  const std::vector<std::string> segments = SplitEntry(branch);
  for (std::size_t s = 1; s < segments.size(); ++s) {
    const std::string& id = segments[s];
    const BlockDestructionBase* block = BlockWithId(id);
    if (block && block == origin) return false;
    const int entry = EntryIndex(id);
    if (!block || entry < 0) {
      Engine::Debug::LogWarning(kNullBranch, this);
      ValidateBranchesAndInterfaces();
      return false;
    }
    // A block met again on the current path is a loop that does not pass the origin.
    if (std::find(path.begin(), path.end(), id) != path.end()) return false;
    if (cleared.contains(id)) continue;
    path.push_back(id);
    const std::string next = (*ChildrenIds)[entry];
    if (!Walk(origin, next, path, cleared)) return false;
    // Leaving the path once its branches are done lets a sibling reach the same block without
    // being taken for a loop.
    path.pop_back();
    cleared.insert(id);
  }
  return true;
}

// Counts how often each ID appears after the head across all entries, so "A|C" and "B|C" give C a
// count of 2. The same ID repeated within one entry counts as well.
bool BlockDestructionHost::MulitpleParentCheck(bool log) {
  if (!Parents || !ChildrenIds || Parents->empty()) return false;
  bool found = false;
  for (const auto& ref : *Parents) {
    const BlockDestructionBase* block = ref.get();
    if (!block) continue;
    int count = 0;
    for (const std::string& entry : *ChildrenIds) {
      const std::vector<std::string> segments = SplitEntry(entry);
      count += static_cast<int>(std::count(segments.begin() + 1, segments.end(), block->ID));
      if (count > 1) break;
    }
    if (count > 1) {
      if (log)
        Engine::Debug::LogWarning(block->gameObject()->name() +
                                      " has been found under multiple parents, this could cause unexpected behaviour during gameplay.",
                                  this);
      found = true;
    }
  }
  return found;
}

// Repairs the tables before listing, so a call can change them. An entry for Tower with the single
// branch Flag reads "Block: Tower | Children found: 1 / Flag".
std::vector<std::string> BlockDestructionHost::PrintStoreToString(bool PrintToConsole) {
  ValidateBranchesAndInterfaces();
  std::vector<std::string> lines;
  const auto nameOf = [&](const std::string& id) {
    const BlockDestructionBase* block = BlockWithId(id);
    return block ? block->gameObject()->name() : std::string();
  };
  if (ChildrenIds)
    for (const std::string& entry : *ChildrenIds) {
      const std::vector<std::string> segments = SplitEntry(entry);
      const std::string head = nameOf(segments[0]);
      if (head.empty()) continue;
      if (segments.size() == 1) {
        lines.push_back("Block: " + head + " | No Children found");
        continue;
      }
      std::string line = "Block: " + head + " | Children found: " + std::to_string(segments.size() - 1);
      for (std::size_t s = 1; s < segments.size(); ++s) line += " / " + nameOf(segments[s]);
      lines.push_back(std::move(line));
    }
  if (PrintToConsole) {
    if (lines.empty())
      Engine::Debug::Log(gameObject()->name() + ": No entries found.", this);
    else
      for (const std::string& line : lines) Engine::Debug::Log(line, this);
  }
  return lines;
}

// Edits call this before testing their arguments, so even one that returns early turns destruction
// handling off until the next CheckValidity.
void BlockDestructionHost::BeginEdit() {
  Valid = false;
  performedCheck = false;
}

// A block already in Parents is left as it is, so repeated calls do not register it twice or
// request a new ID.
void BlockDestructionHost::AddParent(BlockDestructionBase* parent) {
  BeginEdit();
  if (!parent) return;
  if (!Parents) Parents.emplace();
  if (ParentIndex(parent) >= 0) return;
  Parents->emplace_back(parent);
  const std::string id = IdSource ? parent->GenerateID(*IdSource) : parent->GenerateID();
  if (!ChildrenIds) ChildrenIds.emplace();
  // An entry already headed by this ID is kept together with its branches; otherwise the block
  // starts with an entry holding just its ID.
  if (EntryIndex(id) < 0) {
    ChildrenIds->push_back(id);
    PrintedIds = *ChildrenIds;
  }
  MulitpleParentCheck(true);
}

// Unlinks the block from the other entries before dropping its reference and its own entry. The
// blocks that hung from it stay registered.
void BlockDestructionHost::RemoveParent(BlockDestructionBase* parent) {
  BeginEdit();
  if (!parent || !Parents) return;
  for (std::size_t i = 0; i < Parents->size(); ++i)
    if (BlockDestructionBase* other = (*Parents)[i].get(); other && other != parent) RemoveChildBranch(other, parent);
  std::erase_if(*Parents, [&](const Engine::Ref<BlockDestructionBase>& ref) { return ref.get() == parent; });
  if (ChildrenIds) {
    if (const int entry = EntryIndex(parent->ID); entry >= 0) ChildrenIds->erase(ChildrenIds->begin() + entry);
    PrintedIds = *ChildrenIds;
  }
}

// Registers both blocks, links them, then reverts the link if the loop check fails. With "A|B"
// present, adding A under B makes "B|A"; the search from A returns to A, and the entry goes back
// to "B". Both blocks stay registered after a revert.
void BlockDestructionHost::AddChildBranch(BlockDestructionBase* parent, BlockDestructionBase* child) {
  BeginEdit();
  if (!parent || !child) return;
  if (parent == child) {
    Engine::Debug::LogError("Same object inserted for both Parent and Child, Operation Canceled", this);
  } else {
    AddParent(parent);
    AddParent(child);
    const int entry = EntryIndex(parent->ID);
    std::vector<std::string> segments = SplitEntry((*ChildrenIds)[entry]);
    // The search skips the head, and an existing link is not added a second time.
    if (std::find(segments.begin() + 1, segments.end(), child->ID) == segments.end()) {
      segments.push_back(child->ID);
      (*ChildrenIds)[entry] = JoinEntry(segments);
    }
  }
  if (!InfiniteBranchChecker()) {
    Engine::Debug::LogWarning("Object inserted would cause an infinite loop, branch reverted.", this);
    RemoveChildBranch(parent, child);
  }
  ValidateBranchesAndInterfaces();
}

// Rebuilds the parent's entry without the child's ID, removing repeated occurrences too. The child
// keeps its registration and its own entry.
void BlockDestructionHost::RemoveChildBranch(BlockDestructionBase* parent, BlockDestructionBase* child) {
  BeginEdit();
  if (!parent || !child) return;
  const int entry = EntryIndex(parent->ID);
  if (entry < 0) return;
  std::vector<std::string> segments = SplitEntry((*ChildrenIds)[entry]);
  std::vector<std::string> rewritten{segments[0]};
  for (std::size_t s = 1; s < segments.size(); ++s)
    if (segments[s] != child->ID) rewritten.push_back(segments[s]);
  (*ChildrenIds)[entry] = JoinEntry(rewritten);
}

bool BlockDestructionHost::AttachLoader() {
  ManualHostLoader* loader = GetComponent<ManualHostLoader>();
  if (!loader) loader = gameObject()->AddComponent<ManualHostLoader>();
  return loader->FindConnection();
}

}  // namespace Orvane::Shatter
