// Canvas: the root of a UI tree. For the screen-space modes it keeps its own transform on the
// screen (centre of the screen, scaled by scaleFactor), so that the world position of every
// element under it is its position in screen pixels, as the original engine does; its rect is
// the screen size / scaleFactor. ScreenSpaceCamera is laid out like the overlay here. A
// WorldSpace canvas sits where its transform is, sized by its RectTransform's sizeDelta, and is
// seen through worldCamera (or the main camera).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Component {
 public:
  Canvas() : Component(0) {}

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  float scaleFactor = 1.0f;
  Ref<Camera> worldCamera;
  int sortingOrder = 0;  // canvases with higher orders are drawn (and hit) on top

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  RectTransform& rectTransform();
  // Brings the canvas's transform and size up to date with the screen and scaleFactor,
  // keeping the anchored positions of the elements below it. Every layout query calls it.
  void Refresh();
  // A world point of this canvas's tree on the screen, in pixels from the bottom-left.
  Vector2 WorldToScreen(const Vector3& world) const;
  bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
  // Enabled and under no other canvas: it is drawn and hit on its own.
  bool isRootCanvas() const;
  // The root canvases of the running runtime, lowest sortingOrder first (ties in the order
  // they were enabled).
  static std::vector<Canvas*> RootCanvases();

 private:
  bool underAnotherCanvas() const;
  Vector2 laidOutSize_{-1.0f};
  bool refreshing_ = false;
};

}  // namespace Engine::UI
