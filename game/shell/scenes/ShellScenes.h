// The game's scenes by name: "Loading" (first scene: managers, the kit's start, the loading
// bar) and "Game" (the screens; the gameplay fills it).
#pragma once

#include <functional>

namespace Engine {
class Scene;
}
class UIManager;

namespace ShellScenes {

inline constexpr const char* kLoading = "Loading";
inline constexpr const char* kGame = "Game";

// Fills the game scene after the shell's screen anchors exist (the gameplay's builder).
using GameContent = std::function<void(Engine::Scene&, UIManager&)>;

// Registers both scenes with the running engine; `content` fills the game scene.
void Register(GameContent content = {});

}  // namespace ShellScenes
