// Turns the object about its vertical axis to face a target.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

// Late each frame, faces (target x, own y, target z) while enabled and given a target.
class LookAt : public Engine::Component {
 public:
  Engine::Ref<Engine::Transform> target;

  bool isEnable() const { return isEnable_; }
  void SetisEnable(bool enable) { isEnable_ = enable; }

  void LateUpdate() override {
    const Engine::Transform* goal = target.get();
    if (!isEnable_ || !goal) return;
    const Engine::Vector3 at = goal->position();
    transform()->LookAt(Engine::Vector3(at.x, transform()->position().y, at.z));
  }

 private:
  bool isEnable_ = true;
};
