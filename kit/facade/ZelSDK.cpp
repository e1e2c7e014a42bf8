// Facade start-up and teardown.
#include "kit/facade/ZelSDK.h"

#include "engine/core/GameObject.h"

namespace Vantorq::HyperCasual {

::Engine::Ref<ZelSDK> ZelSDK::instance;
bool ZelSDK::wasDestroyed = false;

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
}

}  // namespace Vantorq::HyperCasual
