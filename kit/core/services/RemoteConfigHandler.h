// The remote-configuration hook that may hold back the start of the services until a remote
// configuration patch has arrived, and the default hook over the plug-ins service.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/async/Event.h"
#include "kit/core/services/ReflectionUtility.h"

namespace Tamrel::Plugins {
class IPluginsService;
}

namespace Tamrel::Initialization {

class IRemoteConfigHandler : public virtual Utility::ReflectedObject {
 public:
  virtual bool IsAwaitable() const = 0;
  virtual void Initialize(std::function<void()> configDownloadedCallback) = 0;
  virtual void Deinitialize(std::function<void()> callback) = 0;
};

// Applies the core patch that the plug-ins service's remote configuration holds under
// PluginsRemoteHandlerConfig.coreDiffKey once the core has started.
class PluginsRemoteConfigHandler final : public IRemoteConfigHandler {
 public:
  static constexpr std::string_view FullName = "Tamrel.Initialization.PluginsRemoteConfigHandler";

  ~PluginsRemoteConfigHandler() override;
  bool IsAwaitable() const override { return false; }
  void Initialize(std::function<void()> configDownloadedCallback) override;
  void Deinitialize(std::function<void()> callback) override;

 private:
  void OnCoreInitialized();
  void Continue();
  void Unsubscribe();

  std::string coreDiffKey_;
  std::optional<::Engine::Delegate<>> coreListener_;
  Plugins::IPluginsService* plugins_ = nullptr;
  std::optional<::Engine::Delegate<>> pluginsListener_;
  std::optional<::Engine::Delegate<>> configListener_;
};

}  // namespace Tamrel::Initialization
