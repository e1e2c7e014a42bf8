// Rectangle layout relative to the parent rectangle, and its projection to the screen.
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {
namespace {

// Computes a UI element's rectangle from its parent's size, its anchors, pivot and size delta, and
// converts between layout, world and screen positions. Sizes are worked out on demand by walking
// up the parents, while the position lives only in the Transform's local x and y. Public calls
// that read or place the element refresh the canvas first, then use the helpers that do not
// refresh.
void RefreshCanvasOf(const RectTransform& rect) {
  if (Canvas* canvas = rect.canvas()) canvas->Refresh();
}

// Local rectangle without refreshing the canvas (the pivot at the origin).
Rect LocalRect(const RectTransform& r) {
  // Recurses to the topmost RectTransform; without a parent rectangle the size is just sizeDelta.
  // For a 200x100 parent, anchors (0, 0.5) to (1, 0.5), sizeDelta (-20, 30) and a centred pivot,
  // the size is (180, 30) and the corner (-90, -15).
  const RectTransform* parent = r.parentRect();
  const Vector2 parentSize = parent ? LocalRect(*parent).size() : Vector2(0.0f);
  const Vector2 size = parentSize * (r.anchorMax() - r.anchorMin()) + r.sizeDelta();
  const Vector2 corner = -r.pivot() * size;
  return {corner.x, corner.y, size.x, size.y};
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
  const Transform* parent = transform()->parent();
  return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const { return GetComponentInParent<Canvas>(); }

Vector2 RectTransform::AnchorReference() const {
  const RectTransform* parent = parentRect();
  if (!parent) return Vector2(0.0f);
  const Rect p = LocalRect(*parent);
  // The pivot picks the point between the two anchors. With a centred 200-wide parent, anchors 0
  // to 1 and pivot 0.25, x is -100 + 200 * 0.25 = -50.
  const Vector2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return p.min() + p.size() * anchor;
}

Vector2 RectTransform::anchoredPosition() const {
  RefreshCanvasOf(*this);
  return Vector2(transform()->localPosition()) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(const Vector2& position) {
  RefreshCanvasOf(*this);
  // Starts from the current local position so that z survives.
  Vector3 local = transform()->localPosition();
  const Vector2 xy = AnchorReference() + position;
  local.x = xy.x;
  local.y = xy.y;
  transform()->SetLocalPosition(local);
}

void RectTransform::Relayout(const Vector2& keepAnchored) { SetAnchoredPosition(keepAnchored); }

void RectTransform::SetPivot(const Vector2& pivot) {
  // The anchored position is derived from the pivot and anchors, so it must be read before the
  // field changes; Relayout then moves the transform to keep it.
  const Vector2 anchored = anchoredPosition();
  pivot_ = pivot;
  Relayout(anchored);
}

void RectTransform::SetAnchorMin(const Vector2& anchor) {
  const Vector2 anchored = anchoredPosition();
  anchorMin_ = anchor;
  Relayout(anchored);
}

void RectTransform::SetAnchorMax(const Vector2& anchor) {
  const Vector2 anchored = anchoredPosition();
  anchorMax_ = anchor;
  Relayout(anchored);
}

void RectTransform::Set(const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& pivot,
                        const Vector2& anchoredPosition, const Vector2& sizeDelta) {
  anchorMin_ = anchorMin;
  anchorMax_ = anchorMax;
  pivot_ = pivot;
  sizeDelta_ = sizeDelta;
  // Runs after the fields are set, because the reference point depends on the new anchors and
  // pivot.
  Relayout(anchoredPosition);
}

Rect RectTransform::rect() const {
  RefreshCanvasOf(*this);
  return LocalRect(*this);
}

Rect RectTransform::screenRect() const {
  const Rect local = rect();
  const Canvas* owner = canvas();
  const std::array<Vector3, 4> corners = {Vector3(local.x, local.y, 0.0f), Vector3(local.x + local.width, local.y, 0.0f),
                                          Vector3(local.x, local.y + local.height, 0.0f),
                                          Vector3(local.x + local.width, local.y + local.height, 0.0f)};
  // Inverted limits let the first corner replace both bounds; taking the minimum and maximum keeps
  // the size non-negative even under a mirroring scale.
  Vector2 lo(std::numeric_limits<float>::max());
  Vector2 hi(std::numeric_limits<float>::lowest());
  for (const Vector3& corner : corners) {
    const Vector3 world = transform()->TransformPoint(corner);
    const Vector2 screen = owner ? owner->WorldToScreen(world) : Vector2(world);
    lo = glm::min(lo, screen);
    hi = glm::max(hi, screen);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vector2 RectTransform::screenPosition() const {
  RefreshCanvasOf(*this);
  const Canvas* owner = canvas();
  const Vector3 world = transform()->position();
  return owner ? owner->WorldToScreen(world) : Vector2(world);
}

void RectTransform::SetScreenPosition(const Vector2& pixels) {
  RefreshCanvasOf(*this);
  const Canvas* owner = canvas();
  if (owner && !owner->isScreenSpace()) return;  // world-space elements are placed in the world
  // World z is kept; without a canvas, pixels count as world units, as in screenPosition.
  const Vector3 world = transform()->position();
  transform()->SetPosition({pixels.x, pixels.y, world.z});
}

}  // namespace Engine::UI
