// Text: a label drawn in its RectTransform.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace Engine::UI {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text final : public Component {
 public:
  Text() : Component(0) {}

  std::string text;
  std::string font;  // font name, resolved by the renderer
  int fontSize = 14;
  Color color{0.196f, 0.196f, 0.196f, 1.0f};
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool raycastTarget = true;
};

}  // namespace Engine::UI
