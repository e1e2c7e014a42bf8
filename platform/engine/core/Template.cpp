// Instantiation of templates inside a build batch.
#include "engine/core/Template.h"

#include "engine/log/Debug.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/World.h"

namespace Engine {
namespace {

// Builds a template's object tree and places its root within one World build batch. The two
// Instantiate overloads differ only in the placement they pass in, which runs after the factory
// and before EndBuild, so parent and pose are set while the batch is still open. An empty template
// logs an error and gives null.
template <class Place>
GameObject* BuildPlaced(const Template& source, Place&& place) {
  if (!source) {
    Debug::LogError("Instantiate was given an empty template");
    return nullptr;
  }
  World& world = Runtime::Current().world();
  world.BeginBuild();
  GameObject* root = nullptr;
  try {
    root = source.Build();
    if (root) place(*root);
  } catch (...) {
    // A throwing factory or placement must still pair BeginBuild with EndBuild before the
    // exception travels on.
    world.EndBuild();
    throw;
  }
  world.EndBuild();
  return root;
}

}  // namespace

GameObject* Instantiate(const Template& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  return BuildPlaced(source, [&](GameObject& root) {
    // Parent first: the world pose set next is converted through the new parent.
    if (parent) root.transform()->SetParent(parent, false);
    root.transform()->SetPositionAndRotation(position, rotation);
  });
}

GameObject* Instantiate(const Template& source, Transform* parent, bool worldPositionStays) {
  return BuildPlaced(source, [&](GameObject& root) {
    if (parent) root.transform()->SetParent(parent, worldPositionStays);
  });
}

}  // namespace Engine
