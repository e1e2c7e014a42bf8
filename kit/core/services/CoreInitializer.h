// Builds the core's service list from the registry, orders it, starts the services one after
// another and tears them down in reverse; it owns every service object from creation to discard.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/config/Config.h"
#include "kit/core/services/CoreServiceInitializer.h"
#include "kit/core/services/RemoteConfigHandler.h"
#include "kit/core/services/ServicesConfigNodes.h"

namespace Tamrel::Initialization {

// What the initializer knows of the core class: its name, its static Config property (empty
// when it has none) and its other writable static properties.
struct CoreClass {
  std::string fullName;
  std::function<void(std::shared_ptr<Config::Config>)> setConfig;
  std::vector<CoreProperty> properties;
};

class CoreInitializer {
 public:
  explicit CoreInitializer(CoreClass coreClass);
  ~CoreInitializer();
  CoreInitializer(const CoreInitializer&) = delete;
  CoreInitializer& operator=(const CoreInitializer&) = delete;

  bool IsInitialized() const { return isInitialized_; }
  bool IsInitializing() const { return isInitializing_; }
  bool IsDeinitializing() const { return isDeinitializing_; }
  const std::shared_ptr<Config::Config>& Config() const { return config_; }
  IRemoteConfigHandler* RemoteConfigHandler() const { return remoteConfigHandler_.get(); }

  void Initialize(std::function<void(bool)> callback);
  void Deinitialize(std::function<void()> callback) { Deinitialize(true, std::move(callback)); }
  void Deinitialize(bool clearServiceInstances, std::function<void()> callback);
  void InitializeLocalConfig();
  // Read on first use from the loaded configuration.
  std::shared_ptr<Config::ServicesFacadeConfigNode> ServicesFacadeConfigNode();

  // The first service in initialization order whose class is a T; null without a list.
  template <class T>
  T* GetService() const {
    if (!initializers_) return nullptr;
    for (const auto& initializer : *initializers_)
      if (auto* service = dynamic_cast<T*>(initializer->Instance())) return service;
    return nullptr;
  }
  // The list in initialization order; null before the first start and after teardown.
  const std::vector<std::unique_ptr<CoreServiceInitializer>>* Initializers() const {
    return initializers_ ? &*initializers_ : nullptr;
  }

  // Drops the loaded configuration and what was read from it; the next start reloads it.
  void ResetConfig();

 private:
  void InitializeServices();
  void BuildServiceList();
  bool CheckRequiredServices() const;
  void InitializeNext();
  void OnServiceInitialized(bool result);
  void FinishInitialization(bool success);
  void DeinitializeFrom(std::size_t count, bool clearServiceInstances);
  void DropServiceList();
  void FinishDeinitialization(bool clearServiceInstances);
  const CoreProperty* FindProperty(const std::string& typeName) const;

  CoreClass coreClass_;
  bool isInitialized_ = false;
  bool isInitializing_ = false;
  bool isDeinitializing_ = false;
  std::shared_ptr<Config::Config> config_;
  std::unique_ptr<IRemoteConfigHandler> remoteConfigHandler_;
  const CoreProperty* remoteConfigHandlerProperty_ = nullptr;
  std::optional<std::vector<std::unique_ptr<CoreServiceInitializer>>> initializers_;
  // Lists of teardowns that kept their objects: alive (and in their properties) until the next start.
  std::vector<std::unique_ptr<CoreServiceInitializer>> kept_;
  std::function<void(bool)> callback_;
  std::function<void()> deinitializeCallback_;
  std::size_t index_ = 0;
  std::shared_ptr<Config::ServicesFacadeConfigNode> servicesFacadeConfigNode_;
  bool configWasReset_ = false;
};

}  // namespace Tamrel::Initialization
