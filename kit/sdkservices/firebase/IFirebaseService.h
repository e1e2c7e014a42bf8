// The analytics service as other modules see it; obtained from the core by this interface.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/services/CoreService.h"
#include "kit/sdkservices/firebase/IFirebase.h"

namespace Tamrel::Firebase {

inline constexpr std::string_view IFirebaseServiceName = "Tamrel.Firebase.IFirebaseService";

class IFirebaseService : public virtual ICoreService {
 public:
  virtual void LogEvent(std::string_view eventName) = 0;
  virtual void LogEvent(std::string_view eventName, const EventParameters& parameters) = 0;
  // Sent at most once per installation.
  virtual void LogEventOnce(std::string_view eventName) = 0;
  virtual void SetConsent(bool hasConsent) = 0;
  virtual void SetUserId(std::string_view userID) = 0;
  virtual void SetUserPropertyString(std::string_view name, std::string_view propertyString) = 0;
  virtual std::string AppInstanceId() const = 0;
  virtual void SetAppInstanceId(std::string appInstanceId) = 0;
};

}  // namespace Tamrel::Firebase
