// The default remote hook: never holds the core back; applies the core patch afterwards.
#include "kit/core/services/RemoteConfigHandler.h"

#include "kit/core/config/ConfigTools.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/ServicesConfigNodes.h"

namespace Tamrel::Initialization {

// Waits in two steps, first for the core and then for the plug-ins service, before it fetches the
// patch stored under the configured key and applies it. Each subscription is kept as a delegate so
// that Unsubscribe can take back exactly what was added, on restart, on deinitialization and on
// destruction.
PluginsRemoteConfigHandler::~PluginsRemoteConfigHandler() { Unsubscribe(); }

void PluginsRemoteConfigHandler::Initialize(std::function<void()> configDownloadedCallback) {
  Unsubscribe();
  // A key from an earlier run must not survive when there is no configuration now; with an empty
  // key nothing is subscribed and no patch is sought.
  coreDiffKey_.clear();
  if (const auto config = Core::Config()) {
    coreDiffKey_ = config->GetDeserializedPropertyTree<PluginsRemoteHandlerConfig>(PluginsRemoteHandlerConfig::Key)->coreDiffKey;
  }
  if (!coreDiffKey_.empty()) coreListener_ = Core::InitializationSucceeded += ::Engine::Delegate<>(this, &PluginsRemoteConfigHandler::OnCoreInitialized);
  // Called at once, before any patch is fetched, which matches IsAwaitable returning false.
  if (configDownloadedCallback) configDownloadedCallback();
}

void PluginsRemoteConfigHandler::OnCoreInitialized() {
  auto* plugins = Core::Plugins();
  if (!plugins) return;
  // A service that is already initialized is handled directly instead of waiting for its event.
  if (plugins->IsInitialized()) {
    plugins_ = plugins;
    Continue();
    return;
  }
  plugins_ = plugins;
  pluginsListener_ = plugins->Initialized() += ::Engine::Delegate<>(this, &PluginsRemoteConfigHandler::Continue);
}

void PluginsRemoteConfigHandler::Continue() {
  if (!plugins_) return;
  // Makes the wait one-shot, so a later Initialized event does not apply the patch again.
  if (pluginsListener_) {
    plugins_->Initialized() -= *pluginsListener_;
    pluginsListener_.reset();
  }
  const std::string patch = plugins_->GetRemoteConfigValue(coreDiffKey_, "");
  if (!patch.empty()) Config::ConfigTools::ApplyPatch(patch, true);
  // Later downloads are not applied to the running core.
  if (!configListener_) configListener_ = plugins_->NewConfigDownloaded() += [] {};
}

void PluginsRemoteConfigHandler::Unsubscribe() {
  if (coreListener_) Core::InitializationSucceeded -= *coreListener_;
  coreListener_.reset();
  // The plug-ins listeners can be removed only through this pointer, so it is cleared last.
  if (plugins_) {
    if (pluginsListener_) plugins_->Initialized() -= *pluginsListener_;
    if (configListener_) plugins_->NewConfigDownloaded() -= *configListener_;
  }
  pluginsListener_.reset();
  configListener_.reset();
  plugins_ = nullptr;
}

void PluginsRemoteConfigHandler::Deinitialize(std::function<void()> callback) {
  Unsubscribe();
  if (callback) callback();
}

}  // namespace Tamrel::Initialization
