// The analytics core service: forwards every operation to the platform's analytics
// implementation, which it finds in the class registry and creates on first use.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/sdkservices/firebase/IFirebaseService.h"

namespace Tamrel::Firebase {

class FirebaseService final : public CoreService, public virtual IFirebaseService {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.FirebaseService";

  FirebaseService();
  ~FirebaseService() override;

  void LogEvent(std::string_view eventName) override;
  void LogEvent(std::string_view eventName, const EventParameters& parameters) override;
  void LogEventOnce(std::string_view eventName) override;
  void SetConsent(bool hasConsent) override;
  void SetUserId(std::string_view userID) override;
  void SetUserPropertyString(std::string_view name, std::string_view propertyString) override;
  std::string AppInstanceId() const override;
  void SetAppInstanceId(std::string appInstanceId) override;
  std::string FullTypeName() const override { return std::string(FullName); }

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  // The first registered class implementing IFirebase, created once; throws
  // InvalidOperationException "No Firebase implementation found." when there is none.
  IFirebase& Implementation() const;

  mutable std::unique_ptr<IFirebase> implementation_;
};

}  // namespace Tamrel::Firebase
