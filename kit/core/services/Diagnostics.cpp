// The diagnostics policy's flag and its watched configuration property.
#include "kit/core/services/Diagnostics.h"

#include <algorithm>
#include <cctype>

#include "engine/log/Debug.h"

namespace Tamrel {

// Keeps one process-wide flag that decides whether a reported error is thrown or only announced
// and logged. Initialize sets it from a configuration property and subscribes to that property's
// changes, and Deinitialize ends the subscription but leaves the flag at its last value.
std::atomic<bool> Exceptions::throwExceptions_{true};
std::mutex Exceptions::mutex_;
std::shared_ptr<Serialization::Json::JsonProperty> Exceptions::watched_;
std::optional<::Engine::Delegate<const std::string&>> Exceptions::watcher_;
::Engine::Event<const std::exception&> Exceptions::WouldThrow;

// Case is ignored, so "True" sets the flag, while any other text, such as "1" or an empty string,
// clears it.
void Exceptions::Apply(const std::string& value) {
  std::string lower = value;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  throwExceptions_ = lower == "true";
}

void Exceptions::Initialize(std::shared_ptr<PropertyTree> diagnosticsConfig) {
  // Must come before the lock: Deinitialize takes the same non-recursive mutex.
  Deinitialize();
  const std::lock_guard lock(mutex_);
  auto property = diagnosticsConfig ? diagnosticsConfig->GetProperty("throwExceptions") : nullptr;
  if (!property) {
    Apply("true");
    return;
  }
  Apply(property->Value());
  watched_ = property;
  watcher_ = property->Cell().Changed += [](const std::string& value) { Apply(value); };
}

void Exceptions::Deinitialize() {
  const std::lock_guard lock(mutex_);
  if (watched_ && watcher_) watched_->Cell().Changed -= *watcher_;
  watched_.reset();
  watcher_.reset();
}

void Exceptions::Report(const std::exception& exception) {
  WouldThrow(exception);
  ::Engine::Debug::LogError(std::string("Exception has not been thrown! ") + exception.what());
}

}  // namespace Tamrel
