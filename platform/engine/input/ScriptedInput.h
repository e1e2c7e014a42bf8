// ScriptedInput: an input source that replays a timeline of events at frame numbers, counted
// from the first frame it is polled in (frame 0). Built from code or from JSON:
//
//   {"events": [
//     {"frame": 0, "type": "fingerDown", "finger": 0, "x": 540, "y": 960},
//     {"frame": 3, "type": "fingerMove", "x": 600, "y": 960},
//     {"frame": 5, "type": "fingerUp",   "x": 600, "y": 960},
//     {"frame": 6, "type": "mouseMove",  "x": 10, "y": 20},
//     {"frame": 6, "type": "mouseDown",  "button": 0},
//     {"frame": 7, "type": "keyDown",    "key": "Space"}]}
//
// Types: fingerDown, fingerMove, fingerUp, fingerCancel, mouseMove, mouseDown, mouseUp,
// keyDown, keyUp. "finger" and "button" default to 0. A file that is not such a timeline is
// refused as a whole: the error is logged and the timeline is empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputSource.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace Engine {

class ScriptedInput final : public InputSource {
 public:
  enum class Kind { FingerDown, FingerMove, FingerUp, FingerCancel, MouseMove, MouseDown, MouseUp, KeyDown, KeyUp };
  struct Event {
    int frame = 0;
    Kind kind = Kind::FingerDown;
    int index = 0;  // finger id or mouse button
    Vector2 position{0.0f};
    KeyCode key = KeyCode::None;
  };

  static constexpr int kMaxFrame = 10'000'000;
  static constexpr int kMaxFinger = 31;

  ScriptedInput() = default;

  ScriptedInput& FingerDown(int frame, int finger, const Vector2& position);
  ScriptedInput& FingerMove(int frame, int finger, const Vector2& position);
  ScriptedInput& FingerUp(int frame, int finger, const Vector2& position);
  ScriptedInput& FingerCancel(int frame, int finger);
  ScriptedInput& MouseMove(int frame, const Vector2& position);
  ScriptedInput& MouseDown(int frame, int button);
  ScriptedInput& MouseUp(int frame, int button);
  ScriptedInput& KeyDown(int frame, KeyCode key);
  ScriptedInput& KeyUp(int frame, KeyCode key);
  // Down at `frame`, up at the next frame, at one place.
  ScriptedInput& Tap(int frame, const Vector2& position, int finger = 0);

  // `origin` names the text in error messages.
  static std::shared_ptr<ScriptedInput> FromJson(std::string_view text, std::string_view origin = "input timeline");
  static std::shared_ptr<ScriptedInput> FromFile(const std::filesystem::path& path);
  // A packaged resource (Resources::Load).
  static std::shared_ptr<ScriptedInput> FromResource(std::string_view path);

  // Adds this timeline to the running engine's input.
  static void Play(const std::shared_ptr<ScriptedInput>& timeline);

  const std::vector<Event>& events() const { return events_; }
  bool finished() const { return next_ >= events_.size(); }
  void Poll(InputSystem& input) override;

 private:
  ScriptedInput& Add(Event event);

  std::vector<Event> events_;  // sorted by frame, stable
  std::size_t next_ = 0;
  int frame_ = 0;
};

}  // namespace Engine
