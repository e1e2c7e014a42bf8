// What the renderer draws: a primitive mesh with a material colour on a game object, and the
// registry of enabled renderers it walks each frame. Objects that are inactive, and renderers
// that are disabled, are not in the registry and so are not drawn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Color.h"

namespace Engine {

class GameObject;

enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

struct Material {
  Color color = Colors::white;
  std::string name;
};

class MeshRenderer final : public Component {
 public:
  MeshRenderer() : Component(0) {}

  PrimitiveType mesh = PrimitiveType::Cube;
  Material material;
  bool castShadows = true;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RendererRegistry;
  std::size_t slot_ = 0;
};

// The enabled mesh renderers of the running engine, in no particular order.
class RendererRegistry final : public RuntimeSubsystem {
 public:
  explicit RendererRegistry(Runtime&) {}
  const std::vector<MeshRenderer*>& renderers() const { return renderers_; }

 private:
  friend class MeshRenderer;
  void Add(MeshRenderer& renderer);
  void Remove(MeshRenderer& renderer);
  std::vector<MeshRenderer*> renderers_;
};

// A new object with the primitive's renderer and a matching collider (box for cubes, planes
// and quads, sphere, capsule for capsules and cylinders), as the engine's menu makes them.
GameObject* CreatePrimitive(PrimitiveType type, std::string name = {});

}  // namespace Engine
