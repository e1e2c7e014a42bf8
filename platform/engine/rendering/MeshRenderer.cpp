// Renderer registration and primitive objects.
#include "engine/rendering/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace Engine {
namespace {

// Keeps the list of enabled renderers and builds primitive objects. A renderer joins the registry
// in OnEnable and leaves it in OnDisable; it carries its own index in the list, so leaving needs
// no search. CreatePrimitive adds the renderer first, then the collider that fits the shape.
const char* DefaultName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
  }
  return "Primitive";
}

}  // namespace

void MeshRenderer::OnEnable() { Runtime::Current().Subsystem<RendererRegistry>().Add(*this); }

void MeshRenderer::OnDisable() {
  // With no registry there is nothing to leave, so a null result is simply passed over.
  if (auto* registry = Runtime::Current().FindSubsystem<RendererRegistry>()) registry->Remove(*this);
}

void RendererRegistry::Add(MeshRenderer& renderer) {
  renderer.slot_ = renderers_.size();
  renderers_.push_back(&renderer);
}

void RendererRegistry::Remove(MeshRenderer& renderer) {
  const std::size_t slot = renderer.slot_;
  // A renderer that is not listed may still hold an old or default slot, so the entry must be this
  // very renderer before anything is moved.
  if (slot >= renderers_.size() || renderers_[slot] != &renderer) return;
  // The last renderer fills the gap and learns its new slot: removing slot 1 of 4 moves slot 3 to
  // 1. Removing the last one just writes it onto itself.
  renderers_[slot] = renderers_.back();
  renderers_[slot]->slot_ = slot;
  renderers_.pop_back();
}

GameObject* CreatePrimitive(PrimitiveType type, std::string name) {
  GameObject* go = GameObject::Create(name.empty() ? DefaultName(type) : std::move(name));
  go->AddComponent<MeshRenderer>()->mesh = type;
  switch (type) {
    case PrimitiveType::Cube:
      go->AddComponent<BoxCollider>();
      break;
    case PrimitiveType::Sphere:
      go->AddComponent<SphereCollider>();
      break;
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder:
      go->AddComponent<CapsuleCollider>();
      break;
    case PrimitiveType::Plane: {
      auto* box = go->AddComponent<BoxCollider>();
      // Flat in x and z, while the quad below is flat in x and y.
      box->SetSize({10.0f, 0.0f, 10.0f});
      break;
    }
    case PrimitiveType::Quad: {
      auto* box = go->AddComponent<BoxCollider>();
      box->SetSize({1.0f, 1.0f, 0.0f});
      break;
    }
  }
  return go;
}

}  // namespace Engine
