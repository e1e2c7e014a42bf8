// Copter: marker of the player's helicopter; the gun under it does the work.
#pragma once

#include "engine/core/Component.h"

class Copter : public Engine::Component {};
