// The persistent parent of the native proxy objects.
#include "kit/privacy/views/NativeProxies.h"

namespace Tamrel::Privacy {

::Engine::GameObject* NativeProxies::FindParent() {
  ::Engine::GameObject* parent = ::Engine::GameObject::Find(ParentName);
  // Only a root object counts; one of the same name nested under another object is ignored.
  return parent != nullptr && parent->transform()->parent() == nullptr ? parent : nullptr;
}

::Engine::GameObject& NativeProxies::Parent() {
  // Reusing the existing parent keeps all proxies together and avoids a second root of that name.
  if (::Engine::GameObject* parent = FindParent()) return *parent;
  ::Engine::GameObject* parent = ::Engine::GameObject::Create(std::string(ParentName));
  ::Engine::Object::DontDestroyOnLoad(parent);
  return *parent;
}

}  // namespace Tamrel::Privacy
