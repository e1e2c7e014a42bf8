// The shell's "Game" scene, filled with the gameplay of a level; a background load builds the
// boss over the loading frames.
#include "game/play/level/PlayScenes.h"

#include <memory>
#include <optional>

#include "engine/log/Debug.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/SceneManager.h"
#include "game/play/boss/BossCubeManager.h"
#include "game/play/boss/JointFilling.h"
#include "game/play/level/BossBuilder.h"
#include "game/play/level/GameScene.h"
#include "game/shell/data/DataManager.h"
#include "game/shell/scenes/ShellScenes.h"

namespace PlayScenes {
namespace {

// The level of a background load and its boss, built over the loading frames and handed to
// the scene build that follows them.
struct Staging {
  std::optional<Level> level;
  std::unique_ptr<BossBuilder> builder;
  GameScene::PreparedBoss prepared;

  void Reset() {
    builder.reset();
    level.reset();
    prepared = {};
  }
};

}  // namespace

void Register(Level level) {
  auto shared = std::make_shared<const Level>(std::move(level));
  Register([shared] { return *shared; });
}

void Register(std::function<Level()> next) {
  auto staging = std::make_shared<Staging>();
  auto stage = [staging, next](Engine::LoadProgress& progress) {
    if (!staging->builder) {
      staging->level = next();
      // Awake, so that its cubes also join the physics world over the loading frames; the
      // loading scene has no camera and nothing physical, so none of it is seen or touched.
      staging->builder = std::make_unique<BossBuilder>(*staging->level, false);
    }
    BossBuilder& builder = *staging->builder;
    if (!builder.complete()) {
      builder.Step(BossBuilder::kCubesPerLoadingFrame);
      // Memory for as many bodies as the boss has cubes, touched while loading rather than in
      // the frame of a blast that turns thousands loose at once: a share with each slice of
      // cubes, the rest (and what building took since) in the last loading frame.
      Engine::PhysicsSystem::ReserveBodies(builder.cubesMade());
      progress.Report(0.95f * builder.progress());
      return false;  // the authoring gets a frame of its own
    }
    // Every cube's collider is in the physics world: the level's authoring steps, as the
    // scene's wake would run them.
    GameScene::PreparedBoss& prepared = staging->prepared;
    prepared.root = builder.boss();
    if (prepared.root && prepared.root->activeInHierarchy()) {
      prepared.joints = builder.joints();
      FillJointLists(prepared.joints);
      prepared.cubes = BossCubeManager::StandingCubes(*prepared.root);
      prepared.authored = true;
    }
    Engine::PhysicsSystem::ReserveBodies(builder.cubeCount());
    progress.Report(1.0f);
    return true;
  };
  auto build = [staging, next](Engine::Scene& scene, UIManager& ui) {
    Engine::GameObject* boss = staging->prepared.root;
    if (boss && boss->scene() == &scene) {
      const Level level = std::move(*staging->level);
      GameScene::PreparedBoss prepared = std::move(staging->prepared);
      staging->Reset();
      GameScene::Build(level, ui, &prepared);
      return;
    }
    // A load at once, or a background load cut short: the boss is built here, in this frame.
    if (staging->builder && staging->builder->boss()) Engine::Object::Destroy(staging->builder->boss());
    staging->Reset();
    GameScene::Build(next(), ui);
  };
  ShellScenes::Register(std::move(build), std::move(stage));
}

void Register(LevelSequence sequence, std::filesystem::path dataFolder, Level first) {
  auto lastGood = std::make_shared<Level>(std::move(first));
  Register([sequence = std::move(sequence), dataFolder = std::move(dataFolder), lastGood] {
    try {
      *lastGood = sequence.Load(DataManager::CurrentLevel(), dataFolder);
    } catch (const LevelError& bad) {
      Engine::Debug::LogError(bad.what());
    }
    return *lastGood;
  });
}

}  // namespace PlayScenes
