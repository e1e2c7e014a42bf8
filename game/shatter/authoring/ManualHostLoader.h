// Authoring helper beside a host: registers blocks and branches with it and lists its table.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/shatter/core/BlockDestructionBase.h"

namespace Orvane::Shatter {

class BlockDestructionHost;

class ManualHostLoader : public Engine::Component {
 public:
  Engine::Ref<BlockDestructionHost> Connection;
  Engine::Ref<BlockDestructionBase> Parent;
  Engine::Ref<BlockDestructionBase> Child;
  std::vector<std::string> FoundBranches;
  std::vector<Engine::Ref<BlockDestructionBase>> FoundReferences;

  bool FindConnection();
  void PrintFoundBranches();
  void AddToBranch();
  void RemoveFromBranch();
  void PrintFoundToConsole();
};

}  // namespace Orvane::Shatter
