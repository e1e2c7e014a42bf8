// Fetching the remote map during the core's start and applying the core patch in it.
#include "kit/remoteconfig/FirebaseRemoteConfigHandler.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/log/Milestones.h"
#include "engine/store/PrefsStore.h"
#include "kit/core/Exceptions.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/Core.h"
#include "kit/core/services/ServicesConfigNodes.h"
#include "kit/core/utility/CryptographyUtility.h"
#include "kit/remoteconfig/CorePatchCheck.h"
#include "kit/remoteconfig/FirebaseRemoteConfigConfigNode.h"
#include "kit/remoteconfig/FirebaseRemoteConfigWrapper.h"

namespace Tamrel::Firebase {
namespace {
// Runs the remote part of the core's start. Initialize reads the patch key and the waiting switch
// and decides when GetRemoteConfig may run; that subscribes to both outcomes and starts the fetch.
// Either outcome is moved to the main thread, drops both subscriptions and runs the completion
// callback, and a success first hands the entry under the key to ApplyCorePatch. The stored
// listeners double as state: a filled one means the event is still awaited.
constexpr std::string_view Milestone = "remote-config";
constexpr std::string_view EmptyKeyMessage =
    "Core remote config key is empty in Firebase Remote Config Config Node. Cannot download remote diff.";
}  // namespace

FirebaseRemoteConfigHandler::FirebaseRemoteConfigHandler() : life_(std::make_shared<int>(0)) {}

// Takes back the lambdas that hold this handler. Work they have already queued is stopped by
// life_, which expires with it.
FirebaseRemoteConfigHandler::~FirebaseRemoteConfigHandler() { UnsubscribeAll(); }

void FirebaseRemoteConfigHandler::Initialize(std::function<void()> configDownloadedCallback) {
  UnsubscribeAll();
  coreConfigPatchingCompletedCallback_ = std::move(configDownloadedCallback);
  bool waitForRemoteConfig = false;
  // Without a loaded configuration the node's default key applies, and the start does not wait.
  coreDiffKey_ = Configuration::FirebaseRemoteConfigConfigNode().coreDiffKey;
  if (const auto config = Core::Config()) {
    coreDiffKey_ = config->GetDeserializedPropertyTree<Configuration::FirebaseRemoteConfigConfigNode>(
                             Configuration::FirebaseRemoteConfigConfigNode::Key)
                       ->coreDiffKey;
    waitForRemoteConfig =
        config->GetDeserializedPropertyTree<Config::ServicesFacadeConfigNode>(Config::ServicesFacadeConfigNode::Key)->waitForRemoteConfig;
  }

  if (coreDiffKey_.empty()) {
    if (waitForRemoteConfig) throw InvalidOperationException(std::string(EmptyKeyMessage));
    Log::Warning(std::string(EmptyKeyMessage));
    // The member is emptied before the call, so the callback cannot run twice, and one that calls
    // Initialize again keeps the callback it has just set.
    if (auto callback = std::exchange(coreConfigPatchingCompletedCallback_, {})) callback();
    return;
  }

  firebaseRemoteConfig_ = &FirebaseRemoteConfigWrapper::FirebaseRemoteConfig();
  if (waitForRemoteConfig) {
    Log::Info("Waiting for config.");
    // The bridge's initialized event arrives on the Java-side thread.
    const std::weak_ptr<int> alive = life_;
    // Subscribed before the state is checked, so an initialization that finishes in between is not
    // missed. If both ways then reach GetRemoteConfig, the second stops while the first one's
    // fetch is under way.
    initializedListener_ = firebaseRemoteConfig_->FirebaseRemoteConfigInitializedSuccessful() += [this, alive] {
      ::Engine::MainThreadQueue::Dispatch([this, alive] {
        if (alive.lock()) GetRemoteConfig();
      });
    };
    // A bridge started earlier reports no second initialization.
    if (firebaseRemoteConfig_->IsRemoteConfigInitialized()) {
      GetRemoteConfig();
    } else {
      firebaseRemoteConfig_->Initialize();
    }
    return;
  }
  // Without waiting, the fetch is left until the core has started, so it does not hold the start
  // back.
  if (Core::IsInitialized()) {
    GetRemoteConfig();
  } else {
    coreListener_ = Core::InitializationSucceeded += ::Engine::Delegate<>(this, &FirebaseRemoteConfigHandler::GetRemoteConfig);
  }
}

void FirebaseRemoteConfigHandler::GetRemoteConfig() {
  if (!firebaseRemoteConfig_) return;
  // Both triggers are used once. The exchange clears the stored delegate while handing it over for
  // removal.
  if (coreListener_) Core::InitializationSucceeded -= *std::exchange(coreListener_, std::nullopt);
  if (initializedListener_) firebaseRemoteConfig_->FirebaseRemoteConfigInitializedSuccessful() -= *std::exchange(initializedListener_, std::nullopt);
  if (succeededListener_ || failedListener_) return;  // a fetch of this handler is under way

  const std::weak_ptr<int> alive = life_;
  // Both outcomes are subscribed before the fetch is started, because the bridge can report a
  // failure before FetchRemoteConfig returns, for instance when it has no Java wrapper.
  succeededListener_ = firebaseRemoteConfig_->RemoteConfigLoadingSucceeded() += [this, alive](const RemoteConfigMap& map) {
    ::Engine::MainThreadQueue::Dispatch([this, alive, map] {
      if (alive.lock()) OnLoadingSucceeded(map);
    });
  };
  failedListener_ = firebaseRemoteConfig_->RemoteConfigLoadingFailed() += [this, alive] {
    ::Engine::MainThreadQueue::Dispatch([this, alive] {
      if (alive.lock()) OnLoadingFailed();
    });
  };
  Log::Info("Fetching remote config.");
  firebaseRemoteConfig_->FetchRemoteConfig();
}

void FirebaseRemoteConfigHandler::OnLoadingSucceeded(const RemoteConfigMap& map) {
  if (!succeededListener_) return;  // an outcome of a fetch this handler no longer waits for
  // Done before the completion callback, so that a callback starting a new fetch finds no old
  // listeners in its way.
  UnsubscribeLoading();
  if (const auto found = map.find(coreDiffKey_); found != map.end()) {
    // An empty entry skips ApplyCorePatch, whose JSON check would reject it.
    if (found->second.empty()) {
      Log::Info("Core Config patched with remote diff from Firebase Remote Config.");
    } else {
      ApplyCorePatch(found->second);
    }
  } else {
    Log::Warning("Cannot apply remote diff from Firebase Remote Config. No Core Config diff with key: " + coreDiffKey_);
  }
  // Reached whether the patch was applied, rejected or absent, so a bad patch does not keep the
  // core from starting.
  if (auto callback = std::exchange(coreConfigPatchingCompletedCallback_, {})) callback();
}

void FirebaseRemoteConfigHandler::OnLoadingFailed() {
  if (!failedListener_) return;
  UnsubscribeLoading();
  Log::Error("Downloading Firebase Remote Config failed.");
  if (auto callback = std::exchange(coreConfigPatchingCompletedCallback_, {})) callback();
}

void FirebaseRemoteConfigHandler::ApplyCorePatch(const std::string& patch) {
  const auto config = Core::Config();
  if (!config) {
    ::Engine::Milestones::Write(Milestone, "patch rejected: no configuration is loaded");
    return;
  }
  // Checked before ApplyPatch, which may also store the patch; a clash found here leaves both the
  // configuration and the stored patch alone.
  if (const auto problem = FindCorePatchProblem(patch, *config)) {
    Log::Warning("The remote core configuration patch was rejected: " + *problem + ". The configuration is unchanged.");
    ::Engine::Milestones::Write(Milestone, "patch rejected: " + *problem);
    return;
  }
  const bool applied = Config::ConfigTools::ApplyPatch(patch, true);
  // The same patch as the stored one counts as applied: it is in force already.
  const bool inForce = applied || ::Engine::PlayerPrefs::GetString(Config::ConfigTools::LastPatchIdKey, "") ==
                                      Utility::CryptographyUtility::MD5(patch);
  if (!inForce) {
    Log::Warning("The remote core configuration patch could not be applied or stored. The configuration is unchanged.");
    ::Engine::Milestones::Write(Milestone, "patch rejected: it could not be applied or stored");
    return;
  }
  Log::Info("Core Config patched with remote diff from Firebase Remote Config.");
  ::Engine::Milestones::Write(Milestone, "patch applied");
}

// Each listener is cleared as it is removed, so a repeated call does nothing. The cleared state
// also makes the outcome handlers ignore work that was queued earlier.
void FirebaseRemoteConfigHandler::UnsubscribeLoading() {
  if (!firebaseRemoteConfig_) return;
  if (succeededListener_) firebaseRemoteConfig_->RemoteConfigLoadingSucceeded() -= *std::exchange(succeededListener_, std::nullopt);
  if (failedListener_) firebaseRemoteConfig_->RemoteConfigLoadingFailed() -= *std::exchange(failedListener_, std::nullopt);
}

void FirebaseRemoteConfigHandler::UnsubscribeAll() {
  // Handled apart from the bridge's events, because this one belongs to the core and needs no
  // bridge pointer.
  if (coreListener_) Core::InitializationSucceeded -= *std::exchange(coreListener_, std::nullopt);
  if (firebaseRemoteConfig_ && initializedListener_) {
    firebaseRemoteConfig_->FirebaseRemoteConfigInitializedSuccessful() -= *std::exchange(initializedListener_, std::nullopt);
  }
  UnsubscribeLoading();
  initializedListener_.reset();
}

void FirebaseRemoteConfigHandler::Deinitialize(std::function<void()> callback) {
  // Listeners go first, so no outcome still to come can reach this handler once the caller is told
  // it is done.
  UnsubscribeAll();
  coreConfigPatchingCompletedCallback_ = {};
  if (callback) callback();
}

}  // namespace Tamrel::Firebase
