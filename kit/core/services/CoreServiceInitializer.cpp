// Resolution, creation and the guarded start and stop of one core service.
#include "kit/core/services/CoreServiceInitializer.h"

#include <fmt/format.h>

#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Diagnostics.h"

namespace Tamrel::Initialization {

using Utility::ReflectionUtility;
using Utility::TypePtr;

namespace {

// Names become types through the registry; an unknown name stays as written and matches nothing.
std::vector<std::string> Resolve(const std::vector<std::string>& names) {
  std::vector<std::string> resolved;
  resolved.reserve(names.size());
  for (const auto& name : names) {
    const auto type = ReflectionUtility::GetType(name);
    resolved.push_back(type ? type->fullName : name);
  }
  return resolved;
}

}  // namespace

// The body runs before the members are destroyed, so the service and its events still exist when
// the delegates are removed. The core property is cleared only by DiscardInstance.
CoreServiceInitializer::~CoreServiceInitializer() { Unlink(); }

std::string CoreServiceInitializer::ToString() const {
  return fmt::format("{} - {}", serviceType_ ? serviceType_->fullName : std::string("null"), kind_);
}

// Resolves the class, then reads its declarations. The services form wins over the modules form
// when both are present. An undeclared list stays unset, which the ordering in CoreInitializer
// treats differently from an empty one.
void CoreServiceInitializer::Initialize() {
  ResolveServiceType();
  requiredServices_.reset();
  initializeAfterServices_.reset();
  if (!serviceType_) return;
  const auto& d = serviceType_->declarations;
  if (d.requiredServices) {
    requiredServices_ = Resolve(d.requiredServices->RequiredServicesTypeNames);
  } else if (d.requiredModules) {
    requiredServices_ = Resolve(d.requiredModules->RequiredModulesTypeNames);
  }
  if (d.initializeAfterServices) {
    initializeAfterServices_ = Resolve(d.initializeAfterServices->ServicesTypeNames);
  } else if (d.initializeAfterModules) {
    initializeAfterServices_ = Resolve(d.initializeAfterModules->ModulesTypeNames);
  }
}

// An exact match on the class or the identifying type is enough. Otherwise the name must belong to
// a registered type marked obsolete that is a base or a descendant of the identifying type, so old
// names keep working in declarations. A related type that is not obsolete does not match.
bool CoreServiceInitializer::Matches(std::string_view typeName) const {
  if (serviceType_ && serviceType_->fullName == typeName) return true;
  if (!serviceIdentifyingType_) return false;
  if (serviceIdentifyingType_->fullName == typeName) return true;
  const auto type = ReflectionUtility::GetType(typeName);
  if (!type || !type->declarations.obsolete) return false;
  return type->IsA(serviceIdentifyingType_->fullName) || serviceIdentifyingType_->IsA(type->fullName);
}

// The identifying type is asked before the class, and the first one with a declaration decides,
// even if its answer is false. Without a declaration a failure does not stop the core.
bool CoreServiceInitializer::FailsCoreOnFailure() const {
  for (const auto* type : {serviceIdentifyingType_.get(), serviceType_.get()}) {
    if (type && type->declarations.serviceInitializationConfiguration)
      return type->declarations.serviceInitializationConfiguration->FailCoreInitializationOnServiceInitializationFail;
  }
  return false;
}

// Creates and publishes the service without starting it. A second call keeps the existing object.
void CoreServiceInitializer::CreateInstance() {
  if (instance_ || !CanCreateInstance()) return;
  instance_ = serviceType_->factory();
  if (!instance_) return;
  service_ = dynamic_cast<ICoreServiceBase*>(instance_.get());
  const bool ofKind = service_ != nullptr && serviceIdentifyingType_ && serviceType_->IsA(serviceIdentifyingType_->fullName);
  if (!ofKind) {
    Exceptions::Throw(InvalidOperationException(
        fmt::format("'{0}' is not an implementation of '{1}'. Invalid 'Services Facade Config'.", serviceType_->fullName,
                    serviceIdentifyingType_ ? serviceIdentifyingType_->fullName : std::string("null"))));
    // When Exceptions::Throw returns, the object gets neither event links nor a core property.
    return;
  }
  if (auto* async = dynamic_cast<IAsyncCoreService*>(instance_.get())) {
    asyncService_ = async;
    auto link = [this](::Engine::Event<>& event, std::function<void()> run) {
      // The delegate is stored with its event because Unlink needs both to remove exactly this
      // subscription.
      links_.emplace_back(&event, event += ::Engine::Delegate<>(std::move(run)));
    };
    link(async->InitializationSucceeded(), [this] {
      // Taking the completion out makes it run once. An event raised when no start is pending
      // finds it empty and changes nothing.
      if (auto completion = std::exchange(pendingCompletion_, {})) {
        isServiceInitialized_ = true;
        completion(true);
      }
    });
    link(async->InitializationFailed(), [this] {
      if (auto completion = std::exchange(pendingCompletion_, {})) {
        isServiceInitialized_ = false;
        completion(false);
      }
    });
    link(async->Deinitialized(), [this] {
      // The flag is cleared even if the service stopped by itself; only a teardown requested
      // through DeinitializeService has a completion to run.
      isServiceInitialized_ = false;
      if (auto teardown = std::exchange(pendingTeardown_, {})) teardown();
    });
  }
  if (property_ && property_->set) {
    property_->set(instance_.get());
    // Remembers that this entry filled the property, so DiscardInstance does not clear one it
    // never set.
    propertySet_ = true;
  }
}

// Reports true at once for a running service and false when there is no usable object. Otherwise
// the completion runs after the service has reported, which for asynchronous services may be after
// this call returns.
void CoreServiceInitializer::InitializeService(std::function<void(bool)> completion) {
  if (isServiceInitialized_) {
    completion(true);
    return;
  }
  if (!service_) {
    completion(false);
    return;
  }
  // The part after the last dot, used only in log messages: Tamrel.Audio.IAudioService becomes
  // IAudioService. A name without a dot is used whole.
  const std::string shortName = [&] {
    const std::string& full = serviceIdentifyingType_ ? serviceIdentifyingType_->fullName : serviceType_->fullName;
    const auto dot = full.rfind('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
  }();
  if (asyncService_) {
    Log::InfoFormat("Will initialize service asynchronously: {0}", shortName);
    // Must be stored before the start, because the service may raise its result event inside
    // Initialize and the handler would find no completion.
    pendingCompletion_ = std::move(completion);
    service_->Initialize();
    return;
  }
  const auto dot = serviceType_->fullName.rfind('.');
  if (serviceType_->fullName.substr(dot == std::string::npos ? 0 : dot + 1) != "EditorLoggerConfiguratorService")
    Log::InfoFormat("Will initialize service synchronously: {0}", shortName);
  service_->Initialize();
  // The service's own state decides the result, since Initialize returns nothing.
  isServiceInitialized_ = service_->IsInitialized();
  completion(isServiceInitialized_);
}

void CoreServiceInitializer::DeinitializeService(std::function<void()> completion) {
  if (!service_) {
    completion();
    return;
  }
  if (asyncService_) {
    // Stored first for the same reason as in the start: Deinitialized may be raised before the
    // call returns.
    pendingTeardown_ = std::move(completion);
    service_->Deinitialize();
    return;
  }
  service_->Deinitialize();
  isServiceInitialized_ = service_->IsInitialized();
  completion();
}

// Has to run while the service is alive, since links_ holds plain pointers to its events. Clearing
// the list makes a repeated call do nothing.
void CoreServiceInitializer::Unlink() {
  for (auto& [event, delegate] : links_) *event -= delegate;
  links_.clear();
}

// The links and the core property are cleared before the object is released, so neither is left
// pointing at a destroyed service. Pending callbacks are dropped without being called.
void CoreServiceInitializer::DiscardInstance() {
  Unlink();
  if (propertySet_ && property_->set) property_->set(nullptr);
  propertySet_ = false;
  pendingCompletion_ = {};
  pendingTeardown_ = {};
  asyncService_ = nullptr;
  service_ = nullptr;
  instance_.reset();
  isServiceInitialized_ = false;
}

TypeConfigurableCoreServiceInitializer::TypeConfigurableCoreServiceInitializer(TypePtr serviceIdentifyingType,
                                                                               std::shared_ptr<Config::Config> config)
    : CoreServiceInitializer("TypeConfigurableCoreServiceInitializer"), config_(std::move(config)) {
  if (!serviceIdentifyingType) throw ArgumentNullException("serviceIdentifyingType");
  serviceIdentifyingType_ = std::move(serviceIdentifyingType);
}

void TypeConfigurableCoreServiceInitializer::ResolveServiceType() {
  // Starting from empty keeps a class from an earlier resolution from surviving a failed one.
  serviceType_.reset();
  const auto& key = serviceIdentifyingType_->declarations.serviceTypeKey;
  if (!key) {
    Log::ErrorFormat("Cannot Initialize Service of type {0}. No 'ServiceTypeKeyAttribute' found on it.",
                     serviceIdentifyingType_->fullName);
    return;
  }
  std::string configured;
  if (config_) {
    // A property that is absent or null counts as not configured and leads to the default type.
    if (const auto property = config_->FindProperty(key->TypeKey); property && !property->IsNull())
      configured = property->Value();
  }
  if (!configured.empty()) {
    serviceType_ = ReflectionUtility::GetType(configured);
    if (!serviceType_) {
      Log::ErrorFormat(
          "The reflected type {0} was not found in Assembly. This might have happened because of namespace change. Please "
          "verify your 'Services Facade Config'",
          configured);
    }
    // A configured name that is unknown does not fall back to the default; the entry stays without
    // a class.
    return;
  }
  if (!key->DefaultType.empty()) serviceType_ = ReflectionUtility::GetType(key->DefaultType);
}

TypeCoreServiceInitializer::TypeCoreServiceInitializer(TypePtr serviceType)
    : CoreServiceInitializer("TypeCoreServiceInitializer") {
  serviceType_ = std::move(serviceType);
}

// The first listed interface that is registered and marked as identifying wins; if only the second
// of two is marked, that one is taken. With none marked, the class identifies itself.
void TypeCoreServiceInitializer::ResolveServiceType() {
  serviceIdentifyingType_ = serviceType_;
  if (!serviceType_) return;
  for (const auto& name : serviceType_->interfaces) {
    const auto type = ReflectionUtility::GetType(name);
    if (type && type->declarations.serviceIdentifyingType) {
      serviceIdentifyingType_ = type;
      return;
    }
  }
}

}  // namespace Tamrel::Initialization
