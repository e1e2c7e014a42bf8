// Host of a branch graph between blocks: when a block breaks, the blocks hanging from it are
// detached, broken and attached to it (or left to fall apart).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/shatter/core/BlockDestructionBase.h"
#include "game/shatter/core/Guid.h"

namespace Orvane::Shatter {

// Keeps `Parents` (registered blocks) and `ChildrenIds` (one entry per block: its identity,
// then the identities of its branches, joined by "|").
class BlockDestructionHost : public Engine::Component {
 public:
  bool Disintegrate = false;
  std::optional<std::vector<Engine::Ref<BlockDestructionBase>>> Parents;
  std::optional<std::vector<std::string>> ChildrenIds;
  std::vector<std::string> PrintedIds;
  bool Valid = false;
  bool performedCheck = false;
  std::optional<std::vector<bool>> ConnectedCheck;
  // Where AddParent takes new identities from; empty means fresh random ones. Shared so that
  // an authoring run can hand one seeded source to every host it edits.
  std::shared_ptr<GuidSource> IdSource;

  void Start() override;

  void NotifyHostOfDestruction(BlockDestructionBase* obj);
  void AttachToSeperation(Engine::GameObject* parent, const std::string& child);
  bool ConfirmRegistered(BlockDestructionBase* reg);
  bool IsEndBranch(const BlockDestructionBase* block) const;

  bool CheckValidity(bool log);
  void ValidateBranchesAndInterfaces();
  bool InfiniteBranchChecker();
  // Fails on a loop back to `origin`, and on any block met twice on the current path.
  bool InfiniteSearch(const BlockDestructionBase* origin, const std::string& branch);
  bool MulitpleParentCheck(bool log);
  std::vector<std::string> PrintStoreToString(bool PrintToConsole);

  void AddParent(BlockDestructionBase* parent);
  void RemoveParent(BlockDestructionBase* parent);
  void AddChildBranch(BlockDestructionBase* parent, BlockDestructionBase* child);
  void RemoveChildBranch(BlockDestructionBase* parent, BlockDestructionBase* child);
  bool AttachLoader();

 private:
  // Index of the entry headed by `id`, or -1.
  int EntryIndex(const std::string& id) const;
  BlockDestructionBase* BlockWithId(const std::string& id) const;
  int ParentIndex(const BlockDestructionBase* block) const;
  bool Walk(const BlockDestructionBase* origin, const std::string& branch, std::vector<std::string>& path,
            std::unordered_set<std::string>& cleared);
  void BeginEdit();
};

}  // namespace Orvane::Shatter
