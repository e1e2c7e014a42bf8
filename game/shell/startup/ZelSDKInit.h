// ZelSDKInit: starts the publisher kit once, when the component is created.
#pragma once

#include "engine/core/Component.h"

class ZelSDKInit : public Engine::Component {
 public:
  void Awake() override;
};
