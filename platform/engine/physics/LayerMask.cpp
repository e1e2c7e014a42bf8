// Layer names and masks.
#include "engine/physics/LayerMask.h"

#include <array>
#include <mutex>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Keeps the process's table of layer names behind one mutex and translates between names, indices
// and bit masks. Lookups by name scan from index 0, so when two layers share a name the lower
// index wins. LayerToName hands out a copy, which stays valid after the lock is released and the
// layer is renamed.
struct LayerNames {
  std::mutex mutex;
  std::array<std::string, LayerMask::kLayerCount> names{"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
};

LayerNames& Names() {
  static LayerNames names;
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  LayerNames& n = Names();
  const std::lock_guard lock(n.mutex);
  for (int i = 0; i < kLayerCount; ++i)
    if (n.names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  LayerNames& n = Names();
  const std::lock_guard lock(n.mutex);
  return n.names[static_cast<std::size_t>(layer)];
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view name : names)
    if (const int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
  return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) {
    Debug::LogError("LayerMask::SetLayerName: layer index out of range");
    return;
  }
  LayerNames& n = Names();
  const std::lock_guard lock(n.mutex);
  n.names[static_cast<std::size_t>(layer)] = std::move(name);
}

}  // namespace Engine
