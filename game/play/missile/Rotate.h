// Rotate: spins its object by speed × rotationVector degrees per frame about its own axes.
#pragma once

#include "engine/Engine.h"

class Rotate : public Engine::Component {
 public:
  bool IsRotationEnable = true;
  float speed = 1.0f;
  Engine::Vector3 rotationVector{0.0f};

  void Update() override {
    if (IsRotationEnable) transform()->Rotate(rotationVector * speed, Engine::Space::Self);
  }
};
