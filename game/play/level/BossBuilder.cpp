// Cube and joint creation of the boss, in slices.
#include "game/play/level/BossBuilder.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/physics/Physics.h"
#include "engine/rendering/MeshRenderer.h"
#include "game/play/boss/BossCube.h"
#include "game/play/boss/BossCubeJoint.h"
#include "game/play/level/GameScene.h"

// Lists the level's distinct grid cells up front, then turns them into cubes over repeated Step
// calls and adds the joints in the call that makes the last cube. The position in the list, next_,
// carries over between calls, and complete_ ends the work for good. The level is held by reference
// and read in each step.
BossBuilder::BossBuilder(const Level& level, bool startInactive) : level_(level), layer_(GameScene::EnsureCubeLayer()) {
  Engine::Physics::IgnoreLayerCollision(layer_, layer_, !level.looseCubesCollide);
  Engine::GameObject* boss = Engine::GameObject::Create("Boss");
  if (startInactive) boss->SetActive(false);
  boss->transform()->SetPosition(level.bossPosition);
  boss_ = boss;

  std::set<std::tuple<int, int, int>> used;  // overlapping blocks share their cubes
  for (std::size_t i = 0; i < level.blocks.size(); ++i) {
    const LevelBlock& block = level.blocks[i];
    for (int x = 0; x < block.count[0]; ++x)
      for (int y = 0; y < block.count[1]; ++y)
        for (int z = 0; z < block.count[2]; ++z) {
          const int gx = block.origin[0] + x, gy = block.origin[1] + y, gz = block.origin[2] + z;
          // Only the first block to claim a cell enters it, so that block's colour wins where
          // blocks overlap.
          if (used.emplace(gx, gy, gz).second) cells_.push_back({{gx, gy, gz}, i});
        }
  }
  cubeCount_ = cells_.size();
}

float BossBuilder::progress() const {
  // The complete_ test has to come first, because the cell list is emptied on completion.
  if (complete_ || cells_.empty()) return complete_ ? 1.0f : 0.0f;
  return static_cast<float>(next_) / static_cast<float>(cells_.size());
}

bool BossBuilder::Step(std::size_t cubes) {
  if (complete_) return true;
  Engine::GameObject* boss = boss_;
  // After this progress() gives 1 and cubesMade() the full count, so a caller waiting on the
  // builder does not hang.
  if (!boss) return complete_ = true;  // destroyed while being built: nothing left to add to
  const std::size_t end = std::min(cells_.size(), next_ + cubes);
  // With 2500 cells and 1000 per call, three calls make 1000, 1000 and 500 cubes, and the third
  // also makes the joints.
  for (; next_ < end; ++next_) {
    const Cell& cell = cells_[next_];
    Engine::GameObject* cube = Engine::CreatePrimitive(Engine::PrimitiveType::Cube, "Cube");
    cube->SetLayer(layer_);
    cube->transform()->SetParent(boss->transform(), true);
    cube->transform()->SetPosition(level_.CellPosition(cell.grid[0], cell.grid[1], cell.grid[2]));
    cube->transform()->SetLocalScale(Engine::Vector3(level_.cubeSize));
    cube->GetComponent<Engine::MeshRenderer>()->material.color = level_.blocks[cell.block].color;
    // Added last, when the cube already has its layer, place and colour.
    cube->AddComponent<BossCube>();
  }
  if (next_ < cells_.size()) return false;
  BuildJoints();
  // Frees the list; cubeCount_ keeps the total.
  cells_ = {};
  complete_ = true;
  return true;
}

void BossBuilder::BuildJoints() {
  Engine::Transform& root = *boss_->transform();
  for (const LevelJoint& joint : level_.joints) {
    Engine::GameObject* go = Engine::GameObject::Create("BossCubeJoint");
    go->transform()->SetParent(&root, false);
    go->transform()->SetLocalPosition(Engine::Vector3(0.0f));
    go->SetLayer(layer_);
    const Engine::Vector3 first = level_.CellPosition(joint.origin[0], joint.origin[1], joint.origin[2]);
    const Engine::Vector3 cells(static_cast<float>(joint.count[0]), static_cast<float>(joint.count[1]),
                                static_cast<float>(joint.count[2]));
    // The first cell's position is its centre, so the middle of the block lies (count - 1) half
    // cubes further on: 3 cells of size 0.5 give an offset of 0.5 and a volume 1.5 long.
    go->transform()->SetPosition(first + (cells - 1.0f) * (level_.cubeSize * 0.5f));
    auto* volume = go->AddComponent<Engine::BoxCollider>();
    volume->SetSize(cells * level_.cubeSize);
    volume->SetIsTrigger(true);
    auto* j = go->AddComponent<BossCubeJoint>();
    j->size = cells * level_.cubeSize;
    joints_.emplace_back(j);
  }
}
