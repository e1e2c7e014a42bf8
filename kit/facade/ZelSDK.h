// ZelSDK: the publisher kit's facade, one scene component that lives for the whole run.
// For now it comes into being (StartZelSDK creates the persistent "ZelSDK" object once and reads
// the packaged configuration; once that object is destroyed the facade stays dead for the rest
// of the process), answers parameter lookups and learns where this run's servers are.
#pragma once

#include <optional>
#include <string>

#include "engine/async/Event.h"
#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "kit/facade/KitServers.h"
#include "kit/facade/LocalConfiguration.h"

namespace Vantorq::HyperCasual {

class ZelSDK : public ::Engine::Component {
 public:
  // Idempotent: does nothing when the facade is dead or already exists.
  static void StartZelSDK();
  // The facade, started on demand; null once the facade is dead.
  static ZelSDK* Instance();

  // Points the kit at `servers` for this run; call before StartZelSDK. The configuration's
  // server settings are overridden in memory for the run and never stored; the packaged
  // settings stay as they are. Throws std::invalid_argument for an empty base.
  static void UseServers(KitServers servers);
  // The servers of this run; empty when the packaged settings are used.
  static const KitServers& Servers() { return servers; }

  // Parameters: the fetched remote value when it is not empty, else the packaged one.
  static std::string GetParameter(const std::string& key);
  // The remote configuration's value once it has loaded values; else, or when absent, empty.
  static std::string GetRemoteParameter(const std::string& key);
  // The packaged configuration's value; empty when the facade is dead, the configuration is
  // missing or not a dictionary, or the key is absent.
  static std::string GetLocalParameter(const std::string& key);
  static std::string GetAppId() { return GetLocalParameter("appId"); }

  // Full-screen ads. No ad source is wired in yet: nothing is ever ready, and a show request
  // ends in its fail event one frame later. On a dead facade they do nothing and read false.
  static void ShowInterstitial(const std::string& placement);
  static bool IsInterstitialReady(const std::string& placement);
  static void ShowRewarded(const std::string& placement);
  static bool IsRewardedReady(const std::string& placement, bool crossPromoAllowed);

  static inline ::Engine::Event<> InterstitialDisplayEvent;
  static inline ::Engine::Event<> InterstitialCloseEvent;
  static inline ::Engine::Event<> InterstitialFailEvent;
  static inline ::Engine::Event<> VideoDisplayEvent;
  static inline ::Engine::Event<> VideoSuccessEvent;
  static inline ::Engine::Event<> VideoCancelEvent;
  static inline ::Engine::Event<> VideoFailEvent;

  void OnDestroy() override;

  // Forgets the class-level state between independent runs in one process (tests only).
  static void ResetClassStateForTests();

 private:
  // Raises `failed` one frame after a request that found no ad.
  ::Engine::Routine FailNextFrame(::Engine::Event<>& failed);

  // The packaged configuration; empty when it could not be read as a dictionary.
  std::optional<LocalConfiguration> configuration;

  static ::Engine::Ref<ZelSDK> instance;
  static bool wasDestroyed;
  static KitServers servers;
};

}  // namespace Vantorq::HyperCasual
