// Image: a sprite drawn in its RectTransform, optionally filled only up to fillAmount.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace Engine::UI {

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Component {
 public:
  Image() : Component(0) {}

  std::string sprite;  // sprite name, resolved by the renderer
  Color color = Colors::white;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool raycastTarget = true;  // takes part in hit testing (and so blocks what is below)

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; a value that is not a number reads as 0.
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace Engine::UI
