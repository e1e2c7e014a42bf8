// Small scene builders for the destruction tests: pieces, structures and hosts.
#pragma once

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/log/Debug.h"
#include "game/shatter/blocks/BlockDestructionParent.h"
#include "game/shatter/host/BlockDestructionHost.h"

namespace ShatterTest {

using Orvane::Shatter::BlockDestructionBase;
using Orvane::Shatter::BlockDestructionChild;
using Orvane::Shatter::BlockDestructionHost;
using Orvane::Shatter::BlockDestructionParent;

// Builds small scenes in code, so that a test can state its blocks and branches in a line or two.
// Piece makes a single block, Structure fills a grid with pieces placed under it, and Host links
// existing blocks into a branch graph. The builders only set up data; the blocks and the host act
// on it once the test runs a frame. Log output is captured for the whole life of the fixture.
class ShatterFixture : public EngineTest::EngineFixture {
 protected:
  BlockDestructionChild* Piece(const std::string& name, Engine::Transform* under = nullptr) {
    auto* go = Engine::GameObject::Create(name);
    if (under) go->transform()->SetParent(under, false);
    return go->AddComponent<BlockDestructionChild>();
  }
  // A structure of X × Y × Z cells; `names` in flat order, "" for an empty cell.
  BlockDestructionParent* Structure(const std::string& name, int sx, int sy, int sz,
                                    const std::vector<std::string>& names) {
    auto* go = Engine::GameObject::Create(name);
    auto* structure = go->AddComponent<BlockDestructionParent>();
    structure->ArraySizes = {sx, sy, sz};
    // Needs one name per cell, sx × sy × sz in all, with z running fastest.
    for (const std::string& piece : names)
      structure->SerializedArray.emplace_back(piece.empty() ? nullptr : Piece(piece, go->transform()));
    return structure;
  }
  // Null for an empty cell. In a 2 × 5 × 1 structure the cell (1, 3, 0) has flat index 1 × 5 + 3 =
  // 8.
  static BlockDestructionChild* At(BlockDestructionParent* s, std::size_t flat) {
    return s->SerializedArray[flat].get();
  }
  // A host that knows `blocks`, with `branches` as (parent, child) pairs.
  BlockDestructionHost* Host(const std::vector<BlockDestructionBase*>& blocks,
                             const std::vector<std::pair<BlockDestructionBase*, BlockDestructionBase*>>& branches) {
    auto* host = Engine::GameObject::Create("Host")->AddComponent<BlockDestructionHost>();
    // Blocks come before branches, so the host's entries follow the order of `blocks`. A block
    // named only in `branches` gets no HostContainer.
    for (BlockDestructionBase* block : blocks) {
      host->AddParent(block);
      block->HostContainer = host;
    }
    for (const auto& [parent, child] : branches) host->AddChildBranch(parent, child);
    return host;
  }
  static std::string ParentName(const Engine::Component* c) {
    const Engine::Transform* parent = c->transform()->parent();
    return parent ? parent->gameObject()->name() : std::string();
  }
  Engine::ScopedLogCapture capture;
};

}  // namespace ShatterTest
