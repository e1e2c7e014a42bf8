// Base of everything that lives in a scene (game objects and components), and Ref<T>,
// the handle that turns null when its object is destroyed.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Engine {

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }
  int GetInstanceID() const { return instanceId_; }
  // False once the object has been destroyed; a pending Destroy leaves it alive until then.
  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<const LifeToken>& lifeToken() const { return lifeView_; }

  // Destroys a game object (with its children and components) or a component after this
  // frame's LateUpdate, before the frame is drawn (when asked for later in the frame, before
  // the next one), or once `delaySeconds` of scaled time have passed. Null or already
  // destroyed: nothing.
  static void Destroy(Object* object, float delaySeconds = 0.0f);
  // Destroys at once. Prefer Destroy from inside callbacks.
  static void DestroyImmediate(Object* object);
  // Keeps a root game object (or the object of a component) alive across scene loads.
  static void DontDestroyOnLoad(Object* object);

 protected:
  explicit Object(std::string name = {});
  void MarkDestroyed() { life_->alive = false; }

 private:
  friend class World;
  friend class GameObject;
  std::string name_;
  std::shared_ptr<LifeToken> life_;
  std::shared_ptr<const LifeToken> lifeView_;
  int instanceId_;
};

// Thrown when a destroyed object is used through a Ref.
class MissingReferenceException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A reference to a scene object that reads as null once the object is destroyed, as the
// engine's own references do. Converts to T* (null when dead) for immediate use.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object), life_(object ? object->lifeToken() : nullptr) {}
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  operator T*() const { return get(); }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }

  // True when the Ref was set to an object that has since been destroyed.
  bool IsMissing() const { return ptr_ && !(life_ && life_->alive); }

 private:
  T* Checked() const {
    if (T* p = get()) return p;
    throw MissingReferenceException(IsMissing() ? std::string("The object of type ") + typeid(T).name() +
                                                      " has been destroyed but is still being accessed."
                                                : std::string("A reference of type ") + typeid(T).name() +
                                                      " was used without being set.");
  }

  T* ptr_ = nullptr;
  std::shared_ptr<const LifeToken> life_;
};

}  // namespace Engine
