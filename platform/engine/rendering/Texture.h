// Textures held in memory (RGBA8 pixels, bottom row first) and sprites cut from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/Rect.h"

namespace Engine {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  bool operator==(const Color32&) const = default;
};

class Texture2D {
 public:
  // Sizes below 1 are raised to 1; the pixels start transparent black.
  Texture2D(int width, int height, std::string name = {});

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  // Row by row from the bottom row up, as the graphics hardware stores them.
  const std::vector<Color32>& GetPixels32() const { return pixels_; }
  // Throws std::invalid_argument when the count is not width x height.
  void SetPixels32(std::vector<Color32> pixels);
  Color32 GetPixel(int x, int y) const;

 private:
  int width_;
  int height_;
  std::string name_;
  std::vector<Color32> pixels_;
};

// A rectangle of a texture, in pixels, with a pivot relative to that rectangle (0..1).
struct Sprite {
  std::shared_ptr<const Texture2D> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};

  static Sprite Create(std::shared_ptr<const Texture2D> texture, const Rect& rect, const Vector2& pivot);
};

}  // namespace Engine
