// Per-frame input state built from raw events.
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// Collects raw events and turns them into one consistent state per frame. The Feed calls update
// finger records, held flags and pending edges; BeginFrame then drops finished fingers, polls the
// sources, publishes the pending edges and rebuilds touches, mouse delta and axes, in that order.
// Edges and touches hold for one frame, whereas held flags and the mouse position change as soon
// as they are fed.
std::size_t KeyIndex(KeyCode key) {
  const int index = static_cast<int>(key);
  // Codes outside 1 to kKeyCodeCount - 1 become 0, which the callers treat as no key.
  return index > 0 && index < kKeyCodeCount ? static_cast<std::size_t>(index) : 0;
}

bool ValidButton(int button) { return button >= 0 && button < InputSystem::kMouseButtons; }

float MoveTowardsTarget(float value, float target, float dt) {
  if (target != 0.0f) {
    if (value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;  // snap on reversal
    const float step = InputSystem::kAxisSensitivity * dt;
    // The clamp stops at the target: with dt 0.1 the step is 0.3, so a held key gives 0.3, 0.6,
    // 0.9, then 1.
    return target > value ? std::min(target, value + step) : std::max(target, value - step);
  }
  const float step = InputSystem::kAxisGravity * dt;
  // With no key held the value falls back to 0 without crossing it: 0.2 less a step of 0.3 gives
  // 0.
  return value > 0.0f ? std::max(0.0f, value - step) : std::min(0.0f, value + step);
}

}  // namespace

InputSystem::InputSystem(Runtime& runtime) : runtime_(runtime) {
  handler_ = runtime_.AddFrameHandler(FramePhase::Input, [this] { BeginFrame(runtime_.time().unscaledDeltaTime); });
}

// The handler captures this, so it must not outlive the object.
InputSystem::~InputSystem() { runtime_.RemoveFrameHandler(handler_); }

InputSystem& InputSystem::Current() { return Runtime::Current().Subsystem<InputSystem>(); }

void InputSystem::AddSource(std::shared_ptr<InputSource> source) {
  if (source) sources_.push_back(std::move(source));
}

// Removes every entry for this source, should it have been added more than once.
void InputSystem::RemoveSource(const std::shared_ptr<InputSource>& source) { std::erase(sources_, source); }

InputSystem::Finger* InputSystem::FindFinger(int id) {
  for (Finger& f : fingers_)
    if (f.id == id && !f.lifted && !f.canceled) return &f;
  return nullptr;
}

void InputSystem::FeedFingerDown(int fingerId, const Vector2& position) {
  if (Finger* f = FindFinger(fingerId)) {
    f->position = position;  // already down: a move
    return;
  }
  // The start position also fills reported, so the first delta counts from there.
  fingers_.push_back({fingerId, position, position, true, false, false, false});
}

void InputSystem::FeedFingerMove(int fingerId, const Vector2& position) {
  if (Finger* f = FindFinger(fingerId)) f->position = position;
}

void InputSystem::FeedFingerUp(int fingerId, const Vector2& position) {
  if (Finger* f = FindFinger(fingerId)) {
    f->position = position;
    // The record is only marked; BuildTouches still has to report the end.
    f->lifted = true;
  }
}

void InputSystem::FeedFingerCancel(int fingerId) {
  if (Finger* f = FindFinger(fingerId)) f->canceled = true;
}

void InputSystem::FeedMouseMove(const Vector2& position) { mousePosition_ = position; }

void InputSystem::FeedMouseButton(int button, bool down) {
  if (!ValidButton(button)) return;
  const auto b = static_cast<std::size_t>(button);
  // Edges come only from a change of the held flag, so a repeated down adds none. A press and
  // release between two frames sets both edges and leaves the button up.
  if (down && !mouseHeld_[b]) pending_.mouseDown[b] = true;
  if (!down && mouseHeld_[b]) pending_.mouseUp[b] = true;
  mouseHeld_[b] = down;
}

void InputSystem::FeedKey(KeyCode key, bool down) {
  const std::size_t k = KeyIndex(key);
  if (k == 0) return;
  if (down && !keyHeld_[k]) pending_.keyDown[k] = true;
  if (!down && keyHeld_[k]) pending_.keyUp[k] = true;
  keyHeld_[k] = down;
}

void InputSystem::BeginFrame(float deltaTime) {
  // Fingers reported as ended or canceled last frame are gone.
  std::erase_if(fingers_, [](const Finger& f) { return f.gone; });
  // Polls a copy, so a source may add or remove sources during its Poll; the copied pointers also
  // keep a removed one alive until the loop ends.
  for (const auto& source : std::vector(sources_)) source->Poll(*this);
  // Down/Up edges fed since the last frame (between frames or by the sources) are this frame's.
  frame_ = pending_;
  // Cleared after the copy, so an edge is reported in one frame only.
  pending_ = Edges{};
  BuildTouches();
  mouseDelta_ = mousePosition_ - lastMousePosition_;
  lastMousePosition_ = mousePosition_;
  UpdateAxes(deltaTime);
}

void InputSystem::BuildTouches() {
  touches_.clear();
  for (Finger& f : fingers_) {
    Touch touch;
    touch.fingerId = f.id;
    touch.position = f.position;
    // Began comes before any lift. A tap within one frame gives Began now, Ended in the next frame
    // with gone set, and is erased at the start of the frame after that.
    if (f.began) {
      touch.phase = TouchPhase::Began;
      f.began = false;
    } else {
      touch.deltaPosition = f.position - f.reported;
      f.gone = f.canceled || f.lifted;
      if (f.canceled)
        touch.phase = TouchPhase::Canceled;
      else if (f.lifted)
        touch.phase = TouchPhase::Ended;
      else
        touch.phase = touch.deltaPosition == Vector2(0.0f) ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    // Set for Began too, so the next delta starts from the position just reported.
    f.reported = f.position;
    touches_.push_back(touch);
  }
}

void InputSystem::UpdateAxes(float deltaTime) {
  float h = 0.0f;
  float v = 0.0f;
  // Reads the raw key target, since the eased value is what is being updated here. It uses held
  // flags, so a key pressed and released between frames does not move the axis.
  Axis("Horizontal", true, h);
  Axis("Vertical", true, v);
  horizontal_ = MoveTowardsTarget(horizontal_, h, deltaTime);
  vertical_ = MoveTowardsTarget(vertical_, v, deltaTime);
}

bool InputSystem::mouseButton(int button) const { return ValidButton(button) && mouseHeld_[static_cast<std::size_t>(button)]; }
bool InputSystem::mouseButtonDown(int button) const {
  return ValidButton(button) && frame_.mouseDown[static_cast<std::size_t>(button)];
}
bool InputSystem::mouseButtonUp(int button) const { return ValidButton(button) && frame_.mouseUp[static_cast<std::size_t>(button)]; }
bool InputSystem::key(KeyCode key) const { return KeyIndex(key) != 0 && keyHeld_[KeyIndex(key)]; }
bool InputSystem::keyDown(KeyCode key) const { return KeyIndex(key) != 0 && frame_.keyDown[KeyIndex(key)]; }
bool InputSystem::keyUp(KeyCode key) const { return KeyIndex(key) != 0 && frame_.keyUp[KeyIndex(key)]; }
bool InputSystem::anyKey() const {
  // Held mouse buttons count as well as keys.
  return std::find(keyHeld_.begin(), keyHeld_.end(), true) != keyHeld_.end() ||
         std::find(mouseHeld_.begin(), mouseHeld_.end(), true) != mouseHeld_.end();
}

bool InputSystem::Axis(std::string_view name, bool raw, float& value) const {
  const auto pair = [this](KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
    // Opposite keys cancel out, while two keys for the same side still count once: A with D gives
    // 0, D with RightArrow gives 1.
    return static_cast<float>((key(pos1) || key(pos2)) - (key(neg1) || key(neg2)));
  };
  if (name == "Mouse X") {
    // Mouse axes ignore raw: 25 pixels of motion read 2.5 either way.
    value = mouseDelta_.x * kMouseAxisScale;
  } else if (name == "Mouse Y") {
    value = mouseDelta_.y * kMouseAxisScale;
  } else if (name == "Horizontal") {
    value = raw ? pair(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow) : horizontal_;
  } else if (name == "Vertical") {
    value = raw ? pair(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow) : vertical_;
  } else {
    return false;
  }
  return true;
}

}  // namespace Engine
