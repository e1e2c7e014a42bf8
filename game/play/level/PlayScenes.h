// Registers the shell's scenes with the game scene filled from a level.
#pragma once

#include <filesystem>
#include <functional>

#include "game/play/level/Level.h"
#include "game/play/level/LevelSequence.h"

namespace PlayScenes {

// Every build of the game scene plays this one level.
void Register(Level level);
// Each build of the game scene asks `next` for its level.
void Register(std::function<Level()> next);
// Each build plays the sequence's level for the player's current level number. A level file
// that cannot be read is logged and the last level that could be read is played instead.
void Register(LevelSequence sequence, std::filesystem::path dataFolder, Level first);

}  // namespace PlayScenes
