// RectTransform: the rectangle of a UI element, placed relative to its parent's rectangle by
// anchors, a pivot, an anchored position and a size delta (the original engine's layout). It
// sits beside the object's Transform and keeps that transform's local x, y in step: the local
// position is the anchor reference point plus anchoredPosition. Rotation is ignored when the
// screen rectangle is computed; scale is honoured.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/Rect.h"

namespace Engine::UI {

class Canvas;

class RectTransform final : public Component {
 public:
  RectTransform() : Component(0) {}

  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(const Vector2& position);
  const Vector2& sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const Vector2& size) { sizeDelta_ = size; }
  const Vector2& pivot() const { return pivot_; }
  void SetPivot(const Vector2& pivot);
  const Vector2& anchorMin() const { return anchorMin_; }
  void SetAnchorMin(const Vector2& anchor);
  const Vector2& anchorMax() const { return anchorMax_; }
  void SetAnchorMax(const Vector2& anchor);
  // Convenience: anchors, pivot, position and size at once (as one layout change).
  void Set(const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& pivot, const Vector2& anchoredPosition,
           const Vector2& sizeDelta);

  // The rectangle in the element's own space (the pivot at 0,0), in canvas units.
  Rect rect() const;
  // The rectangle on the screen, in pixels from the bottom-left.
  Rect screenRect() const;
  // The pivot's screen position in pixels; placing it moves the element (screen-space canvases).
  Vector2 screenPosition() const;
  void SetScreenPosition(const Vector2& pixels);

  // The canvas this element belongs to (the nearest one above it), or null.
  Canvas* canvas() const;
  RectTransform* parentRect() const;

 private:
  friend class Canvas;
  Vector2 AnchorReference() const;
  void Relayout(const Vector2& keepAnchored);

  Vector2 anchorMin_{0.5f};
  Vector2 anchorMax_{0.5f};
  Vector2 pivot_{0.5f};
  Vector2 sizeDelta_{100.0f};
};

}  // namespace Engine::UI
