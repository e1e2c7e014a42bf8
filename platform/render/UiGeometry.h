// The shapes of UI images: the part of an image's rectangle that its fill shows, as
// triangles with texture coordinates over the whole rectangle (0,0 at its bottom-left).
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Rect.h"

namespace Engine::Render {

struct UiVertex {
  Vector2 position;
  Vector2 uv;
};

struct FillShape {
  UI::ImageType type = UI::ImageType::Simple;
  UI::FillMethod method = UI::FillMethod::Horizontal;
  float amount = 1.0f;
  int origin = 0;
  bool clockwise = true;

  static FillShape Of(const UI::Image& image) {
    return {image.type, image.fillMethod, image.fillAmount(), image.fillOrigin, image.fillClockwise};
  }
};

// Triangles (three vertices each) covering what the image shows in `rect`. Only Filled images
// are cut: Horizontal from the left (origin 0) or right (1), Vertical from the bottom (0) or
// top (1), radial fills sweep fillAmount of 90, 180 or 360 degrees about a corner (origin 0..3:
// bottom-left, top-left, top-right, bottom-right), an edge's middle (bottom, left, top, right)
// or the centre (starting at the bottom, right, top or left).
std::vector<UiVertex> ImageTriangles(const Rect& rect, const FillShape& fill);

}  // namespace Engine::Render
