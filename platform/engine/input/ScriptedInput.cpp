// Timeline replay and its JSON reader. The file is untrusted: every field is checked and a
// bad file yields an empty timeline with one logged error.
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"
#include "engine/resources/Resources.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

// Builds a list of input events sorted by frame, from code or from JSON, and feeds them into an
// InputSystem frame by frame. FromFile and FromResource fetch text and hand it to FromJson, which
// runs ParseEvent on each array element and stores the result through the same Add that the
// builder methods use. A failed check throws BadTimeline, which FromJson catches and logs, so its
// callers get an empty timeline rather than that exception. Poll then walks the list with next_
// and frame_, which only move forward, so a timeline plays once.
struct BadTimeline : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Names are matched exactly, case included, so "FingerDown" is refused as an unknown type.
constexpr std::pair<std::string_view, ScriptedInput::Kind> kKinds[] = {
    {"fingerDown", ScriptedInput::Kind::FingerDown}, {"fingerMove", ScriptedInput::Kind::FingerMove},
    {"fingerUp", ScriptedInput::Kind::FingerUp},     {"fingerCancel", ScriptedInput::Kind::FingerCancel},
    {"mouseMove", ScriptedInput::Kind::MouseMove},   {"mouseDown", ScriptedInput::Kind::MouseDown},
    {"mouseUp", ScriptedInput::Kind::MouseUp},       {"keyDown", ScriptedInput::Kind::KeyDown},
    {"keyUp", ScriptedInput::Kind::KeyUp},
};

// The range applies to the value read, not to the fallback, which lets a caller pass an
// out-of-range fallback to detect a missing field.
int IntField(const Json& e, const char* name, int fallback, int min, int max, std::size_t at) {
  const auto it = e.find(name);
  if (it == e.end()) return fallback;
  // A number written as 3.0 is held as floating point and is refused here.
  if (!it->is_number_integer()) throw BadTimeline("event " + std::to_string(at) + ": \"" + name + "\" is not an integer");
  // Read as 64 bits before the range check, so that 4294967296 is refused instead of being cut
  // down to 0 by narrowing to int.
  const auto value = it->get<std::int64_t>();
  if (value < min || value > max)
    throw BadTimeline("event " + std::to_string(at) + ": \"" + name + "\" out of range " + std::to_string(min) + ".." +
                      std::to_string(max));
  return static_cast<int>(value);
}

float FloatField(const Json& e, const char* name, std::size_t at) {
  const auto it = e.find(name);
  if (it == e.end() || !it->is_number())
    throw BadTimeline("event " + std::to_string(at) + ": \"" + name + "\" missing or not a number");
  const double value = it->get<double>();
  if (!std::isfinite(value) || std::abs(value) > 1e7)
    throw BadTimeline("event " + std::to_string(at) + ": \"" + name + "\" out of range");
  return static_cast<float>(value);
}

ScriptedInput::Event ParseEvent(const Json& e, std::size_t at) {
  if (!e.is_object()) throw BadTimeline("event " + std::to_string(at) + " is not an object");
  ScriptedInput::Event event;
  // -1 can only come from the fallback, as a negative value in the text fails the range check; the
  // next line uses it to tell a missing frame from frame 0.
  event.frame = IntField(e, "frame", -1, 0, ScriptedInput::kMaxFrame, at);
  if (event.frame < 0) throw BadTimeline("event " + std::to_string(at) + ": \"frame\" missing");
  const auto type = e.find("type");
  if (type == e.end() || !type->is_string()) throw BadTimeline("event " + std::to_string(at) + ": \"type\" missing");
  const auto& name = type->get_ref<const std::string&>();
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.first == name; });
  if (kind == std::end(kKinds)) throw BadTimeline("event " + std::to_string(at) + ": unknown type");
  event.kind = kind->second;
  using Kind = ScriptedInput::Kind;
  switch (event.kind) {
    case Kind::FingerDown:
    case Kind::FingerMove:
    case Kind::FingerUp:
      event.position = {FloatField(e, "x", at), FloatField(e, "y", at)};
      // These three also need the finger id read below. A cancel has no position of its own and
      // leaves it at zero.
      [[fallthrough]];
    case Kind::FingerCancel:
      event.index = IntField(e, "finger", 0, 0, ScriptedInput::kMaxFinger, at);
      break;
    case Kind::MouseMove:
      event.position = {FloatField(e, "x", at), FloatField(e, "y", at)};
      break;
    case Kind::MouseDown:
    case Kind::MouseUp:
      event.index = IntField(e, "button", 0, 0, InputSystem::kMouseButtons - 1, at);
      break;
    case Kind::KeyDown:
    case Kind::KeyUp: {
      const auto key = e.find("key");
      // "None" is refused too, as KeyCodeFromName does not return it.
      const auto code = key != e.end() && key->is_string() ? KeyCodeFromName(key->get_ref<const std::string&>())
                                                           : std::nullopt;
      if (!code) throw BadTimeline("event " + std::to_string(at) + ": \"key\" missing or unknown");
      event.key = *code;
      break;
    }
  }
  return event;
}

}  // namespace

ScriptedInput& ScriptedInput::Add(Event event) {
  // Clamped before the search, so that the list only holds frames within 0..kMaxFrame; frame -5
  // becomes 0.
  event.frame = std::clamp(event.frame, 0, kMaxFrame);
  // Keep the order of events within a frame: insert after every event of the same frame.
  const auto at = std::upper_bound(events_.begin(), events_.end(), event.frame,
                                   [](int frame, const Event& e) { return frame < e.frame; });
  // With frames 0, 2, 2, 5 in the list, a new event for frame 2 goes in at place 3, just before
  // the 5.
  events_.insert(at, event);
  return *this;
}

// The builders fill Event by position, so the values must follow the order of its fields: frame,
// kind, index, position, key. A field the kind does not use gets a zero or None.
ScriptedInput& ScriptedInput::FingerDown(int frame, int finger, const Vector2& p) { return Add({frame, Kind::FingerDown, finger, p, KeyCode::None}); }
ScriptedInput& ScriptedInput::FingerMove(int frame, int finger, const Vector2& p) { return Add({frame, Kind::FingerMove, finger, p, KeyCode::None}); }
ScriptedInput& ScriptedInput::FingerUp(int frame, int finger, const Vector2& p) { return Add({frame, Kind::FingerUp, finger, p, KeyCode::None}); }
ScriptedInput& ScriptedInput::FingerCancel(int frame, int finger) { return Add({frame, Kind::FingerCancel, finger, {}, KeyCode::None}); }
ScriptedInput& ScriptedInput::MouseMove(int frame, const Vector2& p) { return Add({frame, Kind::MouseMove, 0, p, KeyCode::None}); }
ScriptedInput& ScriptedInput::MouseDown(int frame, int button) { return Add({frame, Kind::MouseDown, button, {}, KeyCode::None}); }
ScriptedInput& ScriptedInput::MouseUp(int frame, int button) { return Add({frame, Kind::MouseUp, button, {}, KeyCode::None}); }
ScriptedInput& ScriptedInput::KeyDown(int frame, KeyCode key) { return Add({frame, Kind::KeyDown, 0, {}, key}); }
ScriptedInput& ScriptedInput::KeyUp(int frame, KeyCode key) { return Add({frame, Kind::KeyUp, 0, {}, key}); }
// At kMaxFrame both events are clamped to the same frame, and the up still follows the down
// because Add keeps their order.
ScriptedInput& ScriptedInput::Tap(int frame, const Vector2& p, int finger) {
  FingerDown(frame, finger, p);
  return FingerUp(frame + 1, finger, p);
}

std::shared_ptr<ScriptedInput> ScriptedInput::FromJson(std::string_view text, std::string_view origin) {
  auto timeline = std::make_shared<ScriptedInput>();
  try {
    const Json root = Json::parse(text.begin(), text.end());
    // Anything but an object takes the end iterator, so it fails the same check as a missing
    // "events".
    const auto events = root.is_object() ? root.find("events") : root.end();
    if (events == root.end() || !events->is_array()) throw BadTimeline("expected an object with an \"events\" array");
    // Events collect in a separate object, so a bad event after several good ones leaves the
    // returned timeline empty instead of partly filled.
    ScriptedInput parsed;
    for (std::size_t i = 0; i < events->size(); ++i) parsed.Add(ParseEvent((*events)[i], i));
    timeline->events_ = std::move(parsed.events_);
  } catch (const Json::exception& error) {
    Debug::LogError("ScriptedInput: " + std::string(origin) + ": not valid JSON (" + error.what() + ")");
  } catch (const BadTimeline& error) {
    Debug::LogError("ScriptedInput: " + std::string(origin) + ": " + error.what());
  }
  return timeline;
}

std::shared_ptr<ScriptedInput> ScriptedInput::FromFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Debug::LogError("ScriptedInput: cannot read " + path.string());
    return std::make_shared<ScriptedInput>();
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  return FromJson(contents.str(), path.string());
}

std::shared_ptr<ScriptedInput> ScriptedInput::FromResource(std::string_view path) {
  const auto asset = Resources::Load(path);
  if (!asset) {
    Debug::LogError("ScriptedInput: no resource " + std::string(path));
    return std::make_shared<ScriptedInput>();
  }
  return FromJson(asset->text(), path);
}

void ScriptedInput::Play(const std::shared_ptr<ScriptedInput>& timeline) { InputSystem::Current().AddSource(timeline); }

// Each call counts as one frame. With events at frames 0, 3 and 3, the first call feeds one, the
// next two feed none and the fourth feeds both.
void ScriptedInput::Poll(InputSystem& input) {
  while (next_ < events_.size() && events_[next_].frame <= frame_) {
    const Event& e = events_[next_++];
    switch (e.kind) {
      case Kind::FingerDown: input.FeedFingerDown(e.index, e.position); break;
      case Kind::FingerMove: input.FeedFingerMove(e.index, e.position); break;
      case Kind::FingerUp: input.FeedFingerUp(e.index, e.position); break;
      case Kind::FingerCancel: input.FeedFingerCancel(e.index); break;
      case Kind::MouseMove: input.FeedMouseMove(e.position); break;
      case Kind::MouseDown: input.FeedMouseButton(e.index, true); break;
      case Kind::MouseUp: input.FeedMouseButton(e.index, false); break;
      case Kind::KeyDown: input.FeedKey(e.key, true); break;
      case Kind::KeyUp: input.FeedKey(e.key, false); break;
    }
  }
  ++frame_;
}

}  // namespace Engine
