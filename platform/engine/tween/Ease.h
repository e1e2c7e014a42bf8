// Easing curves (the standard Penner set) that map a tween's linear progress 0..1 to its
// eased progress. Back curves use the overshoot 1.70158.
#pragma once

namespace Engine::Tween {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// The ease a tween gets when no SetEase is called.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for linear progress `t` (clamped to 0..1); exactly 0 at 0 and 1 at 1.
float Evaluate(Ease ease, float t);

}  // namespace Engine::Tween
