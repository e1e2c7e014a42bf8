// Static access to the running engine's frame time.
#include "engine/runtime/Time.h"

#include "engine/runtime/Runtime.h"

namespace Engine {
namespace {

// Answers time queries from the running runtime's TimeState; calls go through Runtime::Current(),
// which throws std::logic_error when no runtime exists. Inside a fixed step the two deltas and the
// game time switch to the fixed clock, while the other getters ignore that flag. Setters clamp or
// ignore out-of-range values instead of reporting them.
const TimeState& Now() { return Runtime::Current().time(); }

}  // namespace

float Time::deltaTime() {
  const TimeState& t = Now();
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
  const TimeState& t = Now();
  return t.inFixedStep ? t.fixedDeltaTime : t.unscaledDeltaTime;
}
float Time::time() {
  const TimeState& t = Now();
  return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
double Time::timeAsDouble() {
  const TimeState& t = Now();
  return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() { return static_cast<float>(Now().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return Runtime::Current().RealtimeNow(); }
int Time::frameCount() { return Now().frameCount; }
float Time::timeScale() { return Now().timeScale; }
void Time::SetTimeScale(float scale) { Runtime::Current().time().timeScale = scale < 0.0f ? 0.0f : scale; }
float Time::fixedDeltaTime() { return Now().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  // Zero or less is ignored: RunFixedSteps adds this value until it reaches its limit, so a zero
  // step would loop forever.
  if (seconds > 0.0f) Runtime::Current().time().fixedDeltaTime = seconds;
}
float Time::fixedTime() { return static_cast<float>(Now().fixedTime); }
float Time::maximumDeltaTime() { return Now().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
  if (seconds > 0.0f) Runtime::Current().time().maximumDeltaTime = seconds;
}

}  // namespace Engine
