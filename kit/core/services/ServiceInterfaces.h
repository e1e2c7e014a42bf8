// The type-configured service interfaces with their keys and default classes; interfaces whose
// classes this program lacks exist so that their names resolve to nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "kit/core/services/CoreService.h"

namespace Tamrel {

// A window or state that handles the platform's back request itself.
class IBackRequestHandler {
 public:
  virtual ~IBackRequestHandler() = default;
  virtual void ProcessBackRequest() = 0;
};

class IActivityService : public virtual ICoreService {};

namespace Data {
class IDataService : public virtual ICoreService {};
}  // namespace Data

namespace Plugins {
class IPluginsService : public virtual ICoreService {
 public:
  // Raised once the service has finished its own start.
  virtual ::Engine::Event<>& Initialized() = 0;
  // Raised when a new remote configuration arrived.
  virtual ::Engine::Event<>& NewConfigDownloaded() = 0;
  virtual std::string GetRemoteConfigValue(std::string_view key, std::string_view defaultValue) = 0;
  virtual void LogTrackingEvent(std::string_view eventName) = 0;
};
}  // namespace Plugins

namespace DateTime {
class IDateTimeProviderService : public virtual ICoreService {};
}  // namespace DateTime

namespace Store {
class IStoreService : public virtual ICoreService {};
}  // namespace Store

namespace States {
class IStateService : public virtual ICoreService {
 public:
  virtual void StartUp() = 0;
  virtual void ShutDown(std::function<void()> next) = 0;
  virtual void ProcessBackRequest() = 0;
};
}  // namespace States

namespace UI {
class IUIService : public virtual ICoreService {
 public:
  // The focused window; a window that handles back requests also is an IBackRequestHandler.
  virtual Utility::ReflectedObject* GetCurrentFocusedWindow() = 0;
  virtual void HideCurrentFocusedWindow() = 0;
};
}  // namespace UI

namespace FilteredLoggerConfigurator {
class ILoggerConfiguratorService : public virtual ICoreService {};
}  // namespace FilteredLoggerConfigurator

namespace Localization {
class ILocalizationService : public virtual ICoreService {};
}  // namespace Localization

namespace Input {
class IInputService : public virtual ICoreService {};
}  // namespace Input

namespace Audio {
class IAudioService : public virtual ICoreService {};
}  // namespace Audio

namespace Assets {
class IAssetsService : public virtual ICoreService {};
}  // namespace Assets

namespace Advertisements {
class IAdvertsService : public virtual ICoreService {};
}  // namespace Advertisements

namespace Engine {
class IComponentHostService;
}  // namespace Engine

// Full dotted names of the service contracts and interfaces.
namespace ServiceNames {
inline constexpr std::string_view ICoreServiceBase = "Tamrel.ICoreServiceBase";
inline constexpr std::string_view ICoreService = "Tamrel.ICoreService";
inline constexpr std::string_view IAsyncCoreService = "Tamrel.IAsyncCoreService";
inline constexpr std::string_view CoreService = "Tamrel.CoreService";
inline constexpr std::string_view AsyncCoreService = "Tamrel.AsyncCoreService";
inline constexpr std::string_view IDataService = "Tamrel.Data.IDataService";
inline constexpr std::string_view IPluginsService = "Tamrel.Plugins.IPluginsService";
inline constexpr std::string_view IActivityService = "Tamrel.IActivityService";
inline constexpr std::string_view IDateTimeProviderService = "Tamrel.DateTime.IDateTimeProviderService";
inline constexpr std::string_view IStoreService = "Tamrel.Store.IStoreService";
inline constexpr std::string_view IStateService = "Tamrel.States.IStateService";
inline constexpr std::string_view IUIService = "Tamrel.UI.IUIService";
inline constexpr std::string_view IComponentHostService = "Tamrel.Engine.IComponentHostService";
inline constexpr std::string_view ILoggerConfiguratorService = "Tamrel.FilteredLoggerConfigurator.ILoggerConfiguratorService";
inline constexpr std::string_view ILocalizationService = "Tamrel.Localization.ILocalizationService";
inline constexpr std::string_view IInputService = "Tamrel.Input.IInputService";
inline constexpr std::string_view IAudioService = "Tamrel.Audio.IAudioService";
inline constexpr std::string_view IAssetsService = "Tamrel.Assets.IAssetsService";
inline constexpr std::string_view IAdvertsService = "Tamrel.Advertisements.IAdvertsService";
}  // namespace ServiceNames

// One row of the table of type-configured interfaces.
struct TypeConfiguredInterface {
  std::string_view name;
  std::string_view typeKey;
  std::string_view defaultType;
  bool failsCore;
};

// The table, in registration order.
const std::vector<TypeConfiguredInterface>& TypeConfiguredInterfaces();

// Registers the contracts and the type-configured interfaces above.
void RegisterServiceContracts();

}  // namespace Tamrel
