// The game's scenes by name: "Loading" (first scene: managers, the kit's start, the loading
// bar) and "Game" (the screens; the gameplay fills it).
#pragma once

namespace ShellScenes {

inline constexpr const char* kLoading = "Loading";
inline constexpr const char* kGame = "Game";

// Registers both scenes with the running engine.
void Register();

}  // namespace ShellScenes
