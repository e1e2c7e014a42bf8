// The analytics core service and how it finds its implementation.
#include "kit/sdkservices/firebase/FirebaseService.h"

#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"

namespace Tamrel::Firebase {

FirebaseService::FirebaseService() = default;
FirebaseService::~FirebaseService() = default;

// Const because the getters need it too; the cache is mutable. The first call searches the
// registry, and later calls return the same object.
IFirebase& FirebaseService::Implementation() const {
  if (implementation_) return *implementation_;
  for (const auto& type : Utility::ReflectionUtility::GetImplementers(IFirebaseName)) {
    // Only a concrete class with a factory can be created; interfaces and abstract classes in the
    // list are passed over.
    if (type->isInterface || type->isAbstract || !type->factory) continue;
    auto created = Utility::ReflectionUtility::CreateInstanceAs<IFirebase>(type->fullName);
    // A candidate that yields no instance does not end the search; the next one is tried.
    if (!created) continue;
    Log::InfoFormat("Created: {0}", type->fullName);
    implementation_ = std::move(created);
    return *implementation_;
  }
  // Nothing is cached on failure, so the next call searches again and can succeed if a class has
  // been registered since.
  throw InvalidOperationException("No Firebase implementation found.");
}

void FirebaseService::InitializeService() { Implementation().Initialize(); }
// The implementation is deinitialized but not released, so a later InitializeService works on the
// same object.
void FirebaseService::DeinitializeService() { Implementation().Deinitialize(); }

// This and the other forwards go through Implementation(), so any of them may create the object,
// or throw when there is none.
void FirebaseService::LogEvent(std::string_view eventName) { Implementation().LogEvent(eventName); }
void FirebaseService::LogEvent(std::string_view eventName, const EventParameters& parameters) {
  Implementation().LogEvent(eventName, parameters);
}
void FirebaseService::LogEventOnce(std::string_view eventName) { Implementation().LogEventOnce(eventName); }
void FirebaseService::SetConsent(bool hasConsent) { Implementation().SetConsent(hasConsent); }
void FirebaseService::SetUserId(std::string_view userID) { Implementation().SetUserId(userID); }
void FirebaseService::SetUserPropertyString(std::string_view name, std::string_view propertyString) {
  Implementation().SetUserPropertyString(name, propertyString);
}
std::string FirebaseService::AppInstanceId() const { return Implementation().AppInstanceId(); }
void FirebaseService::SetAppInstanceId(std::string appInstanceId) { Implementation().SetAppInstanceId(std::move(appInstanceId)); }

}  // namespace Tamrel::Firebase
