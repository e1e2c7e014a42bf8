// Tamrel::Exceptions, the diagnostics policy: misuse and configuration errors are raised, or,
// when the configuration turns "diagnostics"/"throwExceptions" off, only announced and logged.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/async/Event.h"
#include "kit/core/config/PropertyTree.h"

namespace Tamrel {

class Exceptions {
 public:
  // Reads the flag from the "diagnostics" sub-tree (null or no property: "true") and follows
  // later changes of the property's value.
  static void Initialize(std::shared_ptr<PropertyTree> diagnosticsConfig);
  static void Deinitialize();

  static bool ThrowExceptions() { return throwExceptions_.load(); }

  // Raises `exception` when the flag is set; otherwise raises WouldThrow and writes
  // "Exception has not been thrown! " + message to the engine's log, and returns.
  template <class E>
    requires std::is_base_of_v<std::exception, E>
  static void Throw(const E& exception) {
    if (throwExceptions_.load()) throw exception;
    Report(exception);
  }

  static ::Engine::Event<const std::exception&> WouldThrow;

 private:
  static void Report(const std::exception& exception);
  static void Apply(const std::string& value);

  static std::atomic<bool> throwExceptions_;
  static std::mutex mutex_;
  static std::shared_ptr<Serialization::Json::JsonProperty> watched_;
  static std::optional<::Engine::Delegate<const std::string&>> watcher_;
};

}  // namespace Tamrel
