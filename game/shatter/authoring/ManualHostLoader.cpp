// Host edits through the authoring loader.
#include "game/shatter/authoring/ManualHostLoader.h"

#include "game/shatter/host/BlockDestructionHost.h"

namespace Orvane::Shatter {

// Passes branch edits on to a host found on the same object. FindConnection must succeed first,
// since the other methods do nothing without a Connection. Edits go straight to the host, and the
// printed branches are then refreshed.
bool ManualHostLoader::FindConnection() {
  BlockDestructionHost* host = GetComponent<BlockDestructionHost>();
  if (!host) return false;
  Connection = host;
  PrintFoundBranches();
  return true;
}

void ManualHostLoader::PrintFoundBranches() {
  BlockDestructionHost* host = Connection.get();
  if (!host) return;
  FoundBranches = host->PrintStoreToString(false);
  if (host->Parents) FoundReferences = *host->Parents;
}

// With a Child the pair is added as a branch; without one, Parent is added alone. The pieces
// involved are pointed at the host.
void ManualHostLoader::AddToBranch() {
  BlockDestructionHost* host = Connection.get();
  BlockDestructionBase* parent = Parent.get();
  if (!host || !parent) return;
  if (BlockDestructionBase* child = Child.get()) {
    host->AddChildBranch(parent, child);
    parent->HostContainer = host;
    child->HostContainer = host;
  } else {
    host->AddParent(parent);
    parent->HostContainer = host;
  }
  PrintFoundBranches();
}

void ManualHostLoader::RemoveFromBranch() {
  BlockDestructionBase* parent = Parent.get();
  BlockDestructionHost* host = Connection.get();
  if (!parent || !host) return;
  BlockDestructionBase* child = Child.get();
  if (child && child != parent) {
    host->RemoveChildBranch(parent, child);
    PrintFoundBranches();
    return;
  }
  // Reached with no child or with the parent as its own child; both remove the whole parent.
  Child = nullptr;
  host->RemoveParent(parent);
  PrintFoundBranches();
}

void ManualHostLoader::PrintFoundToConsole() {
  if (BlockDestructionHost* host = Connection.get()) host->PrintStoreToString(true);
}

}  // namespace Orvane::Shatter
