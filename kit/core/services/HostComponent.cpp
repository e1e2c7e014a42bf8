// The host component's forwarding of engine callbacks.
#include "kit/core/services/HostComponent.h"

#include "kit/core/utility/ThreadUtility.h"

namespace Tamrel::Engine {

// Passes the engine's callbacks on as events until the component is detached; the per-frame
// callback also drains the main-thread queue.
void HostComponent::Update() {
  if (detached_) return;
  FrameUpdateEvent();
  // The flag is tested once per call, so a listener that detaches during the event does not stop
  // this drain.
  Utility::ThreadUtility::InvokeAwaitingCallbacks();
}

void HostComponent::LateUpdate() {
  if (!detached_) LateFrameUpdateEvent();
}

void HostComponent::OnApplicationPause(bool pause) {
  if (!detached_) ApplicationPauseEvent(pause);
}

void HostComponent::OnApplicationFocus(bool hasFocus) {
  if (!detached_) ApplicationFocusEvent(hasFocus);
}

void HostComponent::OnApplicationQuit() {
  if (!detached_) ApplicationQuitEvent();
}

void HostComponent::OnDisable() {
  if (!detached_) DisableEvent();
}

}  // namespace Tamrel::Engine
