// The shell's "Game" scene, filled with the gameplay of a level.
#include "game/play/level/PlayScenes.h"

#include <memory>

#include "game/play/level/GameScene.h"
#include "game/shell/scenes/ShellScenes.h"

namespace PlayScenes {

void Register(Level level) {
  auto shared = std::make_shared<const Level>(std::move(level));
  ShellScenes::Register([shared](Engine::Scene&, UIManager& ui) { GameScene::Build(*shared, ui); });
}

}  // namespace PlayScenes
