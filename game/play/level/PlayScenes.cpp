// The shell's "Game" scene, filled with the gameplay of a level.
#include "game/play/level/PlayScenes.h"

#include <memory>

#include "engine/log/Debug.h"
#include "game/play/level/GameScene.h"
#include "game/shell/data/DataManager.h"
#include "game/shell/scenes/ShellScenes.h"

namespace PlayScenes {

void Register(Level level) {
  auto shared = std::make_shared<const Level>(std::move(level));
  ShellScenes::Register([shared](Engine::Scene&, UIManager& ui) { GameScene::Build(*shared, ui); });
}

void Register(std::function<Level()> next) {
  ShellScenes::Register([next = std::move(next)](Engine::Scene&, UIManager& ui) { GameScene::Build(next(), ui); });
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
