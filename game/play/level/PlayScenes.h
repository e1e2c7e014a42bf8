// Registers the shell's scenes with the game scene filled from a level.
#pragma once

#include "game/play/level/Level.h"

namespace PlayScenes {

void Register(Level level);

}  // namespace PlayScenes
