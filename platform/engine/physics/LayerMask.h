// Layers of game objects (32, by index) and the masks that select them in physics queries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

// Layer names are per process (as in a project's settings); set them at start-up, on the main
// thread. Built-in: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
class LayerMask {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
  // Every layer but "Ignore Raycast": the default mask of queries.
  static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);

  LayerMask() = default;
  constexpr LayerMask(std::uint32_t bits) : value_(bits) {}
  constexpr std::uint32_t value() const { return value_; }
  constexpr operator std::uint32_t() const { return value_; }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value_ & (1u << layer)) != 0;
  }

  // Index of the named layer, or -1.
  static int NameToLayer(std::string_view name);
  // Name of layer `layer`, empty when unnamed or out of range.
  static std::string LayerToName(int layer);
  // Mask of the named layers; unknown names are skipped.
  static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
  // Names a layer (an empty name clears it). Out-of-range indices are refused with an error.
  static void SetLayerName(int layer, std::string name);

 private:
  std::uint32_t value_ = 0;
};

}  // namespace Engine
