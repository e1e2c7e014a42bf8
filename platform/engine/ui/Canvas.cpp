// Canvas layout: the screen-space transform and the re-layout of its tree when its size changes.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EnabledList.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void Canvas::Awake() {
  rectTransform();
  Runtime::Current().Subsystem<EventSystem>();  // clicks on this canvas need it
}

void Canvas::OnEnable() { EnabledList<Canvas>::Enabled(*this); }
void Canvas::OnDisable() { EnabledList<Canvas>::Disabled(*this); }

bool Canvas::underAnotherCanvas() const {
  const Transform* parent = transform()->parent();
  return parent && parent->gameObject()->GetComponentInParent<Canvas>();
}

bool Canvas::isRootCanvas() const { return enabled() && !underAnotherCanvas(); }

std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> roots;
  for (Canvas* canvas : EnabledList<Canvas>::Of(Runtime::Current()))
    if (canvas->isRootCanvas()) roots.push_back(canvas);
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

RectTransform& Canvas::rectTransform() {
  if (RectTransform* rect = GetComponent<RectTransform>()) return *rect;
  return *gameObject()->AddComponent<RectTransform>();
}

void Canvas::Refresh() {
  if (!isScreenSpace() || refreshing_) return;
  // A canvas nested in another is laid out by its parent like any element.
  if (underAnotherCanvas()) return;
  const float scale = scaleFactor > 0.0f ? scaleFactor : 1.0f;
  const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  Transform& t = *transform();
  const Vector3 centre{screen * 0.5f, 0.0f};
  if (t.position() != centre) t.SetPosition(centre);
  if (t.rotation() != IdentityRotation()) t.SetRotation(IdentityRotation());
  if (t.localScale() != Vector3(scale)) t.SetLocalScale(Vector3(scale));
  const Vector2 size = screen / scale;
  if (size == laidOutSize_) return;

  refreshing_ = true;
  RectTransform& own = rectTransform();
  // Anchored positions are the truth across a size change: read them with the old size, then
  // re-apply them parents first, so that each child sees its parent's new rectangle.
  std::vector<std::pair<RectTransform*, Vector2>> elements;
  for (RectTransform* rect : GetComponentsInChildren<RectTransform>(true))
    if (rect != &own) elements.emplace_back(rect, rect->anchoredPosition());
  own.anchorMin_ = own.anchorMax_ = own.pivot_ = Vector2(0.5f);
  own.sizeDelta_ = size;
  for (auto& [rect, anchored] : elements) rect->SetAnchoredPosition(anchored);
  laidOutSize_ = size;
  refreshing_ = false;
}

Vector2 Canvas::WorldToScreen(const Vector3& world) const {
  if (isScreenSpace()) return {world.x, world.y};
  const Camera* camera = worldCamera ? worldCamera.get() : Camera::main();
  if (!camera) return {world.x, world.y};
  const Vector3 screen = camera->WorldToScreenPoint(world);
  return {screen.x, screen.y};
}

}  // namespace Engine::UI
