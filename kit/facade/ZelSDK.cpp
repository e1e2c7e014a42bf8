// Facade start-up and teardown.
#include "kit/facade/ZelSDK.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "kit/core/config/ConfigTools.h"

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
}

void ZelSDK::StartZelSDK() {
  if (wasDestroyed || instance) return;
  auto* go = ::Engine::GameObject::Create("ZelSDK");
  instance = go->AddComponent<ZelSDK>();
  ::Engine::Object::DontDestroyOnLoad(go);
}

ZelSDK* ZelSDK::Instance() {
  if (wasDestroyed) return nullptr;
  if (!instance) StartZelSDK();
  return instance.get();
}

void ZelSDK::OnDestroy() {
  if (instance.get() == this) wasDestroyed = true;
}

void ZelSDK::ResetClassStateForTests() {
  instance = nullptr;
  wasDestroyed = false;
  servers = {};
  Tamrel::Config::ConfigTools::ClearRunOverrides();
}

}  // namespace Vantorq::HyperCasual
