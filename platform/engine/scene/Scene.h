// A loaded scene: a name and its root game objects. Owned by the scene manager; a Scene pointer
// is valid until the scene is unloaded.
#pragma once

#include <string>
#include <vector>

namespace Engine {

class GameObject;

class Scene {
 public:
  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }

 private:
  friend class World;
  friend class SceneSystem;
  std::string name_;
  int handle_;
  bool loaded_ = true;
  // Holds what a background load builds before activation; not listed among the loaded scenes.
  bool holding_ = false;
  std::vector<GameObject*> roots_;
};

}  // namespace Engine
