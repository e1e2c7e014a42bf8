// One service of the core's list: which class implements it, what it depends on, its object
// (owned here from creation to discard) and its guarded start and stop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/config/Config.h"
#include "kit/core/services/CoreService.h"
#include "kit/core/services/ReflectionUtility.h"

namespace Tamrel::Initialization {

// A writable static property of the core class, typed by a full dotted name.
struct CoreProperty {
  std::string typeName;
  std::function<void(Utility::ReflectedObject*)> set;  // null clears it
};

class CoreServiceInitializer {
 public:
  virtual ~CoreServiceInitializer();
  CoreServiceInitializer(const CoreServiceInitializer&) = delete;
  CoreServiceInitializer& operator=(const CoreServiceInitializer&) = delete;

  const Utility::TypePtr& ServiceType() const { return serviceType_; }
  const Utility::TypePtr& ServiceIdentifyingType() const { return serviceIdentifyingType_; }
  ICoreServiceBase* ServiceInstance() const { return service_; }
  Utility::ReflectedObject* Instance() const { return instance_.get(); }
  IAsyncCoreService* AsyncService() const { return asyncService_; }
  const CoreProperty* Property() const { return property_; }
  void SetProperty(const CoreProperty* property) { property_ = property; }
  const std::optional<std::vector<std::string>>& RequiredServices() const { return requiredServices_; }
  const std::optional<std::vector<std::string>>& InitializeAfterServices() const { return initializeAfterServices_; }
  bool IsServiceInitialized() const { return isServiceInitialized_; }
  bool CanCreateInstance() const { return serviceType_ && !serviceType_->isAbstract && serviceType_->factory; }
  // "{service type} - {initializer class}".
  std::string ToString() const;

  // Resolves the class, then the dependency lists from the class's own declarations.
  void Initialize();
  // True when `typeName` names the class or identifying type, or is an obsolete type related to it.
  bool Matches(std::string_view typeName) const;
  bool FailsCoreOnFailure() const;

  // Creates the object once; see the core's rules for objects of the wrong kind.
  void CreateInstance();
  void InitializeService(std::function<void(bool)> completion);
  void DeinitializeService(std::function<void()> completion);
  void DiscardInstance();

 protected:
  explicit CoreServiceInitializer(std::string_view kind) : kind_(kind) {}
  virtual void ResolveServiceType() = 0;

  Utility::TypePtr serviceType_;
  Utility::TypePtr serviceIdentifyingType_;

 private:
  void Unlink();

  std::string_view kind_;
  std::unique_ptr<Utility::ReflectedObject> instance_;
  ICoreServiceBase* service_ = nullptr;
  IAsyncCoreService* asyncService_ = nullptr;
  const CoreProperty* property_ = nullptr;
  std::optional<std::vector<std::string>> requiredServices_;
  std::optional<std::vector<std::string>> initializeAfterServices_;
  bool isServiceInitialized_ = false;
  bool propertySet_ = false;
  std::function<void(bool)> pendingCompletion_;
  std::function<void()> pendingTeardown_;
  std::vector<std::pair<::Engine::Event<>*, ::Engine::Delegate<>>> links_;
};

// For a type-configured interface: the class is the one the configuration names at the
// interface's TypeKey, else its DefaultType.
class TypeConfigurableCoreServiceInitializer final : public CoreServiceInitializer {
 public:
  TypeConfigurableCoreServiceInitializer(Utility::TypePtr serviceIdentifyingType, std::shared_ptr<Config::Config> config);

 protected:
  void ResolveServiceType() override;

 private:
  std::shared_ptr<Config::Config> config_;
};

// For a service class that implements no type-configured interface.
class TypeCoreServiceInitializer final : public CoreServiceInitializer {
 public:
  explicit TypeCoreServiceInitializer(Utility::TypePtr serviceType);

 protected:
  void ResolveServiceType() override;
};

}  // namespace Tamrel::Initialization
