// The core's remote-configuration hook over the remote configuration bridge: fetches the map
// while the core starts (holding the services back when servicesFacade.waitForRemoteConfig is
// set) and applies and stores the core patch found under the node's coreDiffKey. Fetch
// outcomes arrive on the Java-side thread and are handled on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/async/Event.h"
#include "kit/core/services/RemoteConfigHandler.h"
#include "kit/remoteconfig/IFirebaseRemoteConfig.h"

namespace Tamrel::Firebase {

class FirebaseRemoteConfigHandler final : public Initialization::IRemoteConfigHandler {
 public:
  static constexpr std::string_view FullName = "Tamrel.Firebase.FirebaseRemoteConfigHandler";

  FirebaseRemoteConfigHandler();
  ~FirebaseRemoteConfigHandler() override;

  bool IsAwaitable() const override { return true; }
  // The callback runs exactly once per call: after the fetch outcome, or at once when the
  // patch key is empty and the core does not wait (with a wait, an empty key throws
  // InvalidOperationException).
  void Initialize(std::function<void()> configDownloadedCallback) override;
  void Deinitialize(std::function<void()> callback) override;

 private:
  void GetRemoteConfig();
  void OnLoadingSucceeded(const RemoteConfigMap& map);
  void OnLoadingFailed();
  void ApplyCorePatch(const std::string& patch);
  void UnsubscribeLoading();
  void UnsubscribeAll();

  std::string coreDiffKey_;
  std::function<void()> coreConfigPatchingCompletedCallback_;
  IFirebaseRemoteConfig* firebaseRemoteConfig_ = nullptr;
  std::optional<::Engine::Delegate<>> coreListener_;
  std::optional<::Engine::Delegate<>> initializedListener_;
  std::optional<::Engine::Delegate<const RemoteConfigMap&>> succeededListener_;
  std::optional<::Engine::Delegate<>> failedListener_;
  // Work handed to the main thread runs only while this handler lives.
  std::shared_ptr<int> life_;
};

}  // namespace Tamrel::Firebase
