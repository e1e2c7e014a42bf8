// AnimatedButton: a press-and-release animation for a button, optionally hiding it after.
#pragma once

#include <functional>

#include "engine/Engine.h"
#include "engine/tween/Tween.h"

class AnimatedButton : public Engine::Component {
 public:
  Engine::Tween::Sequence seq;

  void Click(bool disableAfterClicked, std::function<void()> onClickedCompleted = {});
};
