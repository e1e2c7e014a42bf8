// The game's scenes by name: "Loading" (first scene: managers, the kit's start, the loading
// bar) and "Game" (the screens; the gameplay fills it).
#pragma once

#include <functional>

namespace Engine {
class Scene;
class LoadProgress;
}
class UIManager;

namespace ShellScenes {

inline constexpr const char* kLoading = "Loading";
inline constexpr const char* kGame = "Game";

// Fills the game scene after the shell's screen anchors exist (the gameplay's builder).
using GameContent = std::function<void(Engine::Scene&, UIManager&)>;

// Work on the gameplay's heavy parts done over the loading bar's frames before the game scene
// activates (one call per frame until it returns true); see Engine::SceneDefinition::stage.
using GameStage = std::function<bool(Engine::LoadProgress&)>;

// Registers both scenes with the running engine; `content` fills the game scene, after `stage`
// when the scene loads in the background.
void Register(GameContent content = {}, GameStage stage = {});

}  // namespace ShellScenes
