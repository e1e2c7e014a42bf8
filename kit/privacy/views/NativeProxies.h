// Scene objects that the native side reaches by object name: one object per (component class,
// name), kept under one persistent parent object "NativeProxyParent". Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace Tamrel::Privacy {

class NativeProxies {
 public:
  static constexpr std::string_view ParentName = "NativeProxyParent";

  // The T on the proxy object `name`, creating the parent, the object and the component as needed.
  template <class T>
  static T* GetOrAddNativeProxy(std::string_view name) {
    ::Engine::GameObject& parent = Parent();
    if (T* found = Find<T>(parent, name)) return found;
    ::Engine::GameObject* object = ::Engine::GameObject::Create(std::string(name));
    object->transform()->SetParent(parent.transform(), false);
    return object->AddComponent<T>();
  }

  // Destroys the proxy object `name` that carries a T (at the end of the frame); none: nothing.
  template <class T>
  static void RemoveNativeProxy(std::string_view name) {
    ::Engine::GameObject* parent = FindParent();
    if (parent == nullptr) return;
    if (T* found = Find<T>(*parent, name)) ::Engine::Object::Destroy(found->gameObject());
  }

 private:
  static ::Engine::GameObject& Parent();
  static ::Engine::GameObject* FindParent();

  template <class T>
  static T* Find(const ::Engine::GameObject& parent, std::string_view name) {
    for (const ::Engine::Transform* child : parent.transform()->children()) {
      ::Engine::GameObject* object = child->gameObject();
      if (object == nullptr || object->name() != name) continue;
      if (T* component = object->GetComponent<T>(); component != nullptr && !component->isBeingDestroyed()) return component;
    }
    return nullptr;
  }
};

}  // namespace Tamrel::Privacy
