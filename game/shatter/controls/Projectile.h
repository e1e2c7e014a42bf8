// Marker of projectile objects.
#pragma once

#include "engine/core/Component.h"

// Tags an object as a projectile; carries no behaviour.
class Projectile : public Engine::Component {};
