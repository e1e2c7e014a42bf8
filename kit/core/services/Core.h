// Core: the static facade that loads the configuration, starts the core services in dependency
// order (by itself after the first scene), announces the outcome and tears them down in reverse.
#pragma once

#include <functional>
#include <memory>

#include "engine/async/Event.h"
#include "kit/core/config/Config.h"
#include "kit/core/services/CoreInitializer.h"
#include "kit/core/services/ServiceInterfaces.h"

namespace Engine {
class Scene;
}

class Core {
 public:
  using IRemoteConfigHandler = Tamrel::Initialization::IRemoteConfigHandler;

  // Created on first use, for the class "Core".
  static Tamrel::Initialization::CoreInitializer& CoreInitializer();

  static bool IsInitialized() { return CoreInitializer().IsInitialized(); }
  static bool IsInitializing() { return CoreInitializer().IsInitializing(); }
  static bool IsShuttingDown() { return isShuttingDown_; }
  static bool IsDeinitializing() { return isDeinitializing_; }
  static const std::shared_ptr<Tamrel::Config::Config>& Config() { return config_; }
  // The core's own scene: the held one while loaded, else a new empty scene "Core".
  static Engine::Scene* Scene();

  static Tamrel::Data::IDataService* Data() { return data_; }
  static Tamrel::Engine::IComponentHostService* ComponentHost() { return componentHost_; }
  static Tamrel::IActivityService* Activity() { return activity_; }
  static Tamrel::States::IStateService* States() { return states_; }
  static Tamrel::Input::IInputService* Input() { return input_; }
  static Tamrel::Assets::IAssetsService* Assets() { return assets_; }
  static Tamrel::Advertisements::IAdvertsService* Adverts() { return adverts_; }
  static Tamrel::Audio::IAudioService* Audio() { return audio_; }
  static Tamrel::Localization::ILocalizationService* Localization() { return localization_; }
  static Tamrel::Plugins::IPluginsService* Plugins() { return plugins_; }
  static Tamrel::Store::IStoreService* Store() { return store_; }
  static Tamrel::UI::IUIService* UI() { return ui_; }
  static Tamrel::FilteredLoggerConfigurator::ILoggerConfiguratorService* LoggerConfigurator() { return loggerConfigurator_; }
  static IRemoteConfigHandler* RemoteConfigHandler() { return remoteConfigHandler_; }
  static Tamrel::Localization::ILocalizationService* Locale() { return localization_; }

  static void Initialize() { Initialize({}); }
  static void Initialize(std::function<void(bool)> callback);
  static void Deinitialize() { Deinitialize({}); }
  static void Deinitialize(std::function<void()> callback);
  static void ShutDown(bool clearServiceInstances) { ShutDown(clearServiceInstances, {}); }
  static void ShutDown(bool clearServiceInstances, std::function<void()> callback);

  template <class T>
  static T* GetService() {
    return CoreInitializer().GetService<T>();
  }
  static void RequestBack();

  // Adds the start-up hook that sets the core up after the first scene has loaded and starts
  // it when ServicesFacadeConfigNode.initializeCoreAutomatically is set. Once per runtime.
  static void InstallStartupHook();

  static Engine::Event<> WillInitialize;
  static Engine::Event<> InitializationSucceeded;
  static Engine::Event<> InitializationFailed;
  static Engine::Event<> WillDeinitialize;
  static Engine::Event<> Deinitialized;

 private:
  static void DestroySceneObjects();

  static std::unique_ptr<Tamrel::Initialization::CoreInitializer> coreInitializer_;
  static bool isShuttingDown_;
  static std::shared_ptr<Tamrel::Config::Config> config_;
  static int sceneHandle_;
  static Tamrel::Data::IDataService* data_;
  static Tamrel::Engine::IComponentHostService* componentHost_;
  static Tamrel::IActivityService* activity_;
  static Tamrel::States::IStateService* states_;
  static Tamrel::Input::IInputService* input_;
  static Tamrel::Assets::IAssetsService* assets_;
  static Tamrel::Advertisements::IAdvertsService* adverts_;
  static Tamrel::Audio::IAudioService* audio_;
  static Tamrel::Localization::ILocalizationService* localization_;
  static Tamrel::Plugins::IPluginsService* plugins_;
  static Tamrel::Store::IStoreService* store_;
  static Tamrel::UI::IUIService* ui_;
  static Tamrel::FilteredLoggerConfigurator::ILoggerConfiguratorService* loggerConfigurator_;
  static IRemoteConfigHandler* remoteConfigHandler_;
  static bool isDeinitializing_;
};
