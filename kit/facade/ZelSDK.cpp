// Facade start-up and teardown.
#include "kit/facade/ZelSDK.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "android/appservices/RemoteConfigWrapper.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Application.h"
#include "kit/core/config/ConfigTools.h"
#include "kit/core/services/Core.h"
#include "kit/remoteconfig/IFirebaseRemoteConfigService.h"

namespace Vantorq::HyperCasual {

::Engine::Ref<ZelSDK> ZelSDK::instance;
bool ZelSDK::wasDestroyed = false;
KitServers ZelSDK::servers;

void ZelSDK::UseServers(KitServers chosen) {
  if (chosen.empty()) throw std::invalid_argument("UseServers needs a server base URL");
  servers = std::move(chosen);
  const nlohmann::ordered_json overrides = {
      {"CrossPromo.Quib", {{"serviceUrl", servers.CrossPromoServiceUrl()}, {"bannerHtmlContainer", servers.BannerHtmlContainer()}}},
  };
  Tamrel::Config::ConfigTools::SetRunOverrides(overrides.dump());
  // The Java side's remote-configuration wrapper fetches the parameter map of this app.
  Android::RemoteConfigWrapper::Configure({servers.RemoteConfigUrl(::Engine::Application::identifier())});
}

void ZelSDK::StartZelSDK() {
  if (wasDestroyed || instance) return;
  auto* go = ::Engine::GameObject::Create("ZelSDK");
  instance = go->AddComponent<ZelSDK>();
  ::Engine::Object::DontDestroyOnLoad(go);
  instance->configuration = LocalConfiguration::Load();
}

std::string ZelSDK::GetParameter(const std::string& key) {
  std::string remote = GetRemoteParameter(key);
  return remote.empty() ? GetLocalParameter(key) : remote;
}

std::string ZelSDK::GetRemoteParameter(const std::string& key) {
  const auto* remote = Core::GetService<Tamrel::Firebase::IFirebaseRemoteConfigService>();
  if (!remote || !remote->IsRemoteConfigLoaded()) return {};
  const auto values = remote->RemoteConfig();
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

std::string ZelSDK::GetLocalParameter(const std::string& key) {
  if (wasDestroyed || !instance || !instance->configuration) return {};
  return instance->configuration->Get(key);
}

ZelSDK* ZelSDK::Instance() {
  if (wasDestroyed) return nullptr;
  if (!instance) StartZelSDK();
  return instance.get();
}

bool ZelSDK::IsInterstitialReady(const std::string&) { return false; }

bool ZelSDK::IsRewardedReady(const std::string&, bool) { return false; }

void ZelSDK::ShowInterstitial(const std::string&) {
  if (ZelSDK* facade = Instance()) facade->StartCoroutine(facade->FailNextFrame(InterstitialFailEvent));
}

void ZelSDK::ShowRewarded(const std::string&) {
  if (ZelSDK* facade = Instance()) facade->StartCoroutine(facade->FailNextFrame(VideoFailEvent));
}

::Engine::Routine ZelSDK::FailNextFrame(::Engine::Event<>& failed) {
  co_await ::Engine::NextFrame();
  failed();
}

void ZelSDK::OnDestroy() {
  if (instance.get() == this) wasDestroyed = true;
}

void ZelSDK::ResetClassStateForTests() {
  instance = nullptr;
  wasDestroyed = false;
  servers = {};
  for (auto* event : {&InterstitialDisplayEvent, &InterstitialCloseEvent, &InterstitialFailEvent, &VideoDisplayEvent,
                      &VideoSuccessEvent, &VideoCancelEvent, &VideoFailEvent})
    event->Clear();
  Tamrel::Config::ConfigTools::ClearRunOverrides();
  Android::RemoteConfigWrapper::Configure({});
}

}  // namespace Vantorq::HyperCasual
