// Runs work once a number of seconds of real time have passed, counted by the running
// runtime's clock (a manual clock in tests), checked once per frame on the main thread.
#pragma once

#include <functional>

namespace Android {

// Without a runtime the work runs at once.
void AfterRealtime(double seconds, std::function<void()> work);

}  // namespace Android
