// Analytics as a platform implements it: events with parameters, events sent once per
// installation, consent, user identity and properties, and the analytics instance identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kit/core/services/ReflectionUtility.h"

namespace Tamrel::Firebase {

// Absent, text, 32-bit or 64-bit integer, 32-bit or 64-bit float, flag; unsigned integers are
// accepted as values too but are not passed on.
using ParameterValue =
    std::variant<std::monostate, std::string, std::int32_t, std::int64_t, float, double, bool, std::uint32_t, std::uint64_t>;
// Parameters in map order.
using EventParameters = std::vector<std::pair<std::string, ParameterValue>>;

inline constexpr std::string_view IFirebaseName = "Tamrel.Firebase.IFirebase";

class IFirebase : public virtual Utility::ReflectedObject {
 public:
  virtual void LogEvent(std::string_view eventName) = 0;
  virtual void LogEvent(std::string_view eventName, const EventParameters& parameters) = 0;
  virtual void LogEventOnce(std::string_view eventName) = 0;
  virtual void SetConsent(bool hasConsent) = 0;
  virtual void SetUserId(std::string_view userID) = 0;
  virtual void SetUserPropertyString(std::string_view name, std::string_view propertyString) = 0;
  // Safe from any thread: the identifier arrives on the Java side's thread.
  virtual std::string AppInstanceId() const = 0;
  virtual void SetAppInstanceId(std::string appInstanceId) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
};

}  // namespace Tamrel::Firebase
