// MissileCamera: the chase camera of a missile; closes a share of the gap to the missile's
// camera point each frame and looks at the missile, until it is set free.
#pragma once

#include "engine/Engine.h"

class Missile;

class MissileCamera : public Engine::Component {
 public:
  Engine::Ref<Missile> missile;
  float speed = 0.0f;
  bool free = false;

  void Update() override;
};
