// InputSystem: the runtime subsystem that turns raw input (fed by sources between or during
// polls) into the per-frame state the Input facade reports. It runs in FramePhase::Input.
//
// Per frame: a finger that went down reports Began (even if it also went up in that frame; its
// Ended follows in the next frame), then Moved or Stationary each frame while held, Ended (or
// Canceled) in the frame it lifts, and is gone in the frame after. Mouse buttons and keys
// report Down/Up only in the frame of the change; a press and release within one frame gives
// Down and Up in that frame. The window source feeds the mouse as finger 0 as well.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/input/InputSource.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/runtime/Runtime.h"

namespace Engine {

class InputSystem final : public RuntimeSubsystem {
 public:
  static constexpr int kMouseButtons = 3;
  // Mouse axes: pixels of motion per frame times this.
  static constexpr float kMouseAxisScale = 0.1f;
  // Keyboard axes move towards their key target at this rate per second (and snap to 0 when
  // the direction reverses), as the original engine's default axis settings do.
  static constexpr float kAxisSensitivity = 3.0f;
  static constexpr float kAxisGravity = 3.0f;

  explicit InputSystem(Runtime& runtime);
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  static InputSystem& Current();

  // Sources are polled in the order they were added.
  void AddSource(std::shared_ptr<InputSource> source);
  void RemoveSource(const std::shared_ptr<InputSource>& source);

  // Raw input, in the order it happened. Positions in pixels from the bottom-left.
  void FeedFingerDown(int fingerId, const Vector2& position);
  void FeedFingerMove(int fingerId, const Vector2& position);
  void FeedFingerUp(int fingerId, const Vector2& position);
  void FeedFingerCancel(int fingerId);
  void FeedMouseMove(const Vector2& position);
  void FeedMouseButton(int button, bool down);
  void FeedKey(KeyCode key, bool down);

  // The current frame's state.
  const std::vector<Touch>& touches() const { return touches_; }
  const Vector2& mousePosition() const { return mousePosition_; }
  const Vector2& mouseDelta() const { return mouseDelta_; }
  bool mouseButton(int button) const;
  bool mouseButtonDown(int button) const;
  bool mouseButtonUp(int button) const;
  bool key(KeyCode key) const;
  bool keyDown(KeyCode key) const;
  bool keyUp(KeyCode key) const;
  bool anyKey() const;
  // "Mouse X", "Mouse Y", "Horizontal", "Vertical"; false for other names.
  bool Axis(std::string_view name, bool raw, float& value) const;

  // Polls the sources and builds the frame's state; called by the frame loop.
  void BeginFrame(float deltaTime);

 private:
  struct Finger {
    int id = 0;
    Vector2 position{0.0f};
    Vector2 reported{0.0f};  // position at the last frame
    bool began = false;      // down not reported yet
    bool lifted = false;
    bool canceled = false;
    bool gone = false;  // Ended or Canceled reported
  };
  struct Edges {
    std::array<bool, kMouseButtons> mouseDown{};
    std::array<bool, kMouseButtons> mouseUp{};
    std::array<bool, kKeyCodeCount> keyDown{};
    std::array<bool, kKeyCodeCount> keyUp{};
  };
  Finger* FindFinger(int id);
  void BuildTouches();
  void UpdateAxes(float deltaTime);

  Runtime& runtime_;
  int handler_ = 0;
  std::vector<std::shared_ptr<InputSource>> sources_;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  Vector2 mousePosition_{0.0f};
  Vector2 lastMousePosition_{0.0f};
  Vector2 mouseDelta_{0.0f};
  std::array<bool, kMouseButtons> mouseHeld_{};
  std::array<bool, kKeyCodeCount> keyHeld_{};
  Edges pending_;  // fed since the last frame began
  Edges frame_;    // reported this frame
  float horizontal_ = 0.0f;
  float vertical_ = 0.0f;
};

}  // namespace Engine
