// The Core facade: its state, the typed service properties and the lifecycle announcements.
#include "kit/core/services/Core.h"

#include "engine/core/GameObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "kit/core/config/LoggerConfigNodeSource.h"
#include "kit/core/services/ComponentHostService.h"

using Tamrel::Initialization::CoreClass;
using Tamrel::Initialization::CoreProperty;

// The events outlive the initializer at exit: the remote hook unsubscribes when it is destroyed.
Engine::Event<> Core::WillInitialize;
Engine::Event<> Core::InitializationSucceeded;
Engine::Event<> Core::InitializationFailed;
Engine::Event<> Core::WillDeinitialize;
Engine::Event<> Core::Deinitialized;
// Statics of one file are destroyed in reverse order of definition, so this must stay below the
// events for them to outlive it.
std::unique_ptr<Tamrel::Initialization::CoreInitializer> Core::coreInitializer_;
bool Core::isShuttingDown_ = false;
std::shared_ptr<Tamrel::Config::Config> Core::config_;
int Core::sceneHandle_ = 0;
// The service pointers do not own their objects. The setters built in CoreInitializer() fill them,
// and each is null until then, so code here tests them before use.
Tamrel::Data::IDataService* Core::data_ = nullptr;
Tamrel::Engine::IComponentHostService* Core::componentHost_ = nullptr;
Tamrel::IActivityService* Core::activity_ = nullptr;
Tamrel::States::IStateService* Core::states_ = nullptr;
Tamrel::Input::IInputService* Core::input_ = nullptr;
Tamrel::Assets::IAssetsService* Core::assets_ = nullptr;
Tamrel::Advertisements::IAdvertsService* Core::adverts_ = nullptr;
Tamrel::Audio::IAudioService* Core::audio_ = nullptr;
Tamrel::Localization::ILocalizationService* Core::localization_ = nullptr;
Tamrel::Plugins::IPluginsService* Core::plugins_ = nullptr;
Tamrel::Store::IStoreService* Core::store_ = nullptr;
Tamrel::UI::IUIService* Core::ui_ = nullptr;
Tamrel::FilteredLoggerConfigurator::ILoggerConfiguratorService* Core::loggerConfigurator_ = nullptr;
Core::IRemoteConfigHandler* Core::remoteConfigHandler_ = nullptr;
bool Core::isDeinitializing_ = false;

namespace {

template <class T>
CoreProperty Property(std::string_view typeName, T*& slot) {
  // The setter keeps a reference to the slot, which is valid because the slots are static members.
  // A null object, or one that does not implement T, sets the slot to null.
  return CoreProperty{std::string(typeName),
                      [&slot](Tamrel::Utility::ReflectedObject* object) { slot = dynamic_cast<T*>(object); }};
}

}  // namespace

Tamrel::Initialization::CoreInitializer& Core::CoreInitializer() {
  // Built on first use, so whichever entry point comes first, start-up hook or direct call,
  // creates the one initializer.
  if (!coreInitializer_) {
    namespace N = Tamrel::ServiceNames;
    CoreClass coreClass{"Core", [](std::shared_ptr<Tamrel::Config::Config> config) { config_ = std::move(config); }, {}};
    coreClass.properties = {
        Property(N::IDataService, data_),
        Property(N::IComponentHostService, componentHost_),
        Property(N::IActivityService, activity_),
        Property(N::IStateService, states_),
        Property(N::IInputService, input_),
        Property(N::IAssetsService, assets_),
        Property(N::IAdvertsService, adverts_),
        Property(N::IAudioService, audio_),
        Property(N::ILocalizationService, localization_),
        Property(N::IPluginsService, plugins_),
        Property(N::IStoreService, store_),
        Property(N::IUIService, ui_),
        Property(N::ILoggerConfiguratorService, loggerConfigurator_),
        Property("Tamrel.Initialization.IRemoteConfigHandler", remoteConfigHandler_),
    };
    // The pointer is set before the logger is connected, so a call back into CoreInitializer()
    // from there gets this object and does not build a second one.
    coreInitializer_ = std::make_unique<Tamrel::Initialization::CoreInitializer>(std::move(coreClass));
    // The logger reads its node from the same configuration from now on.
    Tamrel::Config::ConnectLoggerConfigurator();
  }
  return *coreInitializer_;
}

Engine::Scene* Core::Scene() {
  // With no runtime there is no scene to hold or create, and callers must accept null.
  if (!Engine::Runtime::TryCurrent()) return nullptr;
  // The name alone is not enough: the handle must match the scene created here and it must still
  // be loaded. Otherwise a new scene is created and its handle remembered.
  if (auto* held = Engine::SceneManager::GetSceneByName("Core"); held && held->handle() == sceneHandle_ && held->isLoaded())
    return held;
  auto* scene = Engine::SceneManager::CreateScene("Core");
  sceneHandle_ = scene ? scene->handle() : 0;
  return scene;
}

void Core::Initialize(std::function<void(bool)> callback) {
  auto& initializer = CoreInitializer();
  // A call during or after initialization returns without announcing anything, and its callback is
  // not invoked.
  if (initializer.IsInitialized() || initializer.IsInitializing()) return;
  WillInitialize();
  initializer.Initialize([callback = std::move(callback)](bool success) {
    if (success) {
      // The state service is told to start before success is announced, and the caller's callback
      // comes last. States may be absent, hence the test.
      if (states_) states_->StartUp();
      InitializationSucceeded();
    } else {
      InitializationFailed();
    }
    if (callback) callback(success);
  });
}

void Core::DestroySceneObjects() {
  if (auto* scene = Scene()) {
    // The list is a local copy, so destroying objects does not disturb the loop.
    const auto roots = scene->GetRootGameObjects();
    for (auto* root : roots) Engine::Object::Destroy(root);
  }
}

void Core::Deinitialize(std::function<void()> callback) {
  WillDeinitialize();
  isDeinitializing_ = true;
  // The rest of the teardown is packed into one step, so that it can wait until the state service
  // reports its shutdown done. Scene objects are destroyed before the services are deinitialized.
  auto next = [callback = std::move(callback)] {
    DestroySceneObjects();
    CoreInitializer().Deinitialize(true, [callback] {
      // The flag is cleared before the event, so handlers of Deinitialized no longer see a
      // teardown in progress.
      isDeinitializing_ = false;
      Deinitialized();
      if (callback) callback();
    });
  };
  if (states_) {
    states_->ShutDown(next);
  } else {
    next();
  }
}

void Core::ShutDown(bool clearServiceInstances, std::function<void()> callback) {
  // Unlike Deinitialize, this path neither waits for the state service nor destroys scene objects,
  // and the caller decides whether service instances are cleared. Both flags stay set until the
  // initializer calls back.
  isShuttingDown_ = true;
  WillDeinitialize();
  isDeinitializing_ = true;
  CoreInitializer().Deinitialize(clearServiceInstances, [callback = std::move(callback)] {
    isDeinitializing_ = false;
    isShuttingDown_ = false;
    Deinitialized();
    if (callback) callback();
  });
}

void Core::RequestBack() {
  if (!ui_) {
    if (states_) states_->ProcessBackRequest();
    return;
  }
  // The focused window gets the request first if it handles back requests, then the state service;
  // only when neither can take it is the window hidden. With no focused window the cast gives
  // null, and the request goes on to the states.
  if (auto* handler = dynamic_cast<Tamrel::IBackRequestHandler*>(ui_->GetCurrentFocusedWindow())) {
    handler->ProcessBackRequest();
  } else if (states_) {
    states_->ProcessBackRequest();
  } else {
    ui_->HideCurrentFocusedWindow();
  }
}

void Core::InstallStartupHook() {
  Engine::Runtime::Current().AddStartupHook(Engine::StartupHook::AfterSceneLoad, [] {
    // Code that ran earlier may already have initialized the core, and then the hook has nothing
    // to do.
    if (IsInitialized()) return;
    // The local configuration must be loaded first, because the automatic start flag below is read
    // from it.
    CoreInitializer().InitializeLocalConfig();
    if (CoreInitializer().ServicesFacadeConfigNode()->initializeCoreAutomatically) Initialize();
  });
}
