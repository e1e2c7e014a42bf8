// Crash reporting as other modules see it: keys and messages attached to reports, the user's
// identifier, handled errors, and whether reports are collected. Obtained from the core.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "kit/core/services/CoreService.h"

namespace Tamrel::Firebase {

inline constexpr std::string_view IFirebaseCrashlyticsServiceName = "Tamrel.Firebase.IFirebaseCrashlyticsService";

class IFirebaseCrashlyticsService : public virtual ICoreService {
 public:
  virtual void SetCustomKey(std::string_view key, std::string_view value) = 0;
  // Without this overload a string literal would pick the flag form.
  void SetCustomKey(std::string_view key, const char* value) { SetCustomKey(key, std::string_view(value)); }
  virtual void SetCustomKey(std::string_view key, std::int32_t value) = 0;
  virtual void SetCustomKey(std::string_view key, float value) = 0;
  virtual void SetCustomKey(std::string_view key, bool value) = 0;
  virtual void LogMessage(std::string_view message) = 0;
  virtual void SetUserId(std::string_view identifier) = 0;
  // A handled error, reported without ending the run.
  virtual void LogException(const std::exception& ex) = 0;
  virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
};

}  // namespace Tamrel::Firebase
