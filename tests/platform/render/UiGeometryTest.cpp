// The shapes UI image fills cut from their rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "render/UiGeometry.h"

namespace {

using Engine::Rect;
using Engine::Vector2;
using Engine::Render::FillShape;
using Engine::Render::ImageTriangles;
using Engine::Render::UiVertex;
using Engine::UI::FillMethod;
using Engine::UI::ImageType;

// Measures and probes the triangle lists that ImageTriangles returns for kRect. Area adds up how
// much of the rectangle a fill keeps and Covers asks whether a given point is kept, so the tests
// can check both the size and the side of a fill without depending on how the shape is cut into
// triangles. The last test turns to the types that ignore the fill amount and ties each vertex's
// texture coordinate to its place in the rectangle.
float Area(const std::vector<UiVertex>& triangles) {
  float area = 0.0f;
  // Three vertices in a row make a triangle; the bound on i + 2 handles an empty list and stops
  // before an incomplete triple.
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector2 a = triangles[i].position, b = triangles[i + 1].position, c = triangles[i + 2].position;
    // Half the cross product of two edges. The absolute value makes the winding irrelevant, but
    // overlapping triangles would be counted twice.
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

bool Covers(const std::vector<UiVertex>& triangles, const Vector2& p) {
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector2 a = triangles[i].position, b = triangles[i + 1].position, c = triangles[i + 2].position;
    const auto side = [&](Vector2 u, Vector2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    // A point is outside a triangle only when the edge signs disagree, so either winding works and
    // a point on an edge counts as covered.
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

const Rect kRect{10.0f, 20.0f, 200.0f, 100.0f};

TEST(UiGeometry, FilledAreaFollowsTheAmountForEveryMethod) {
  const FillMethod methods[] = {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial90, FillMethod::Radial180, FillMethod::Radial360};
  for (FillMethod method : methods)
    for (int origin = 0; origin < 4; ++origin)
      for (bool clockwise : {true, false})
        for (float amount : {0.0f, 0.25f, 0.5f, 1.0f}) {
          // Straight fills are tried from origins 0 and 1 only, radial ones from all four.
          if ((method == FillMethod::Horizontal || method == FillMethod::Vertical) && origin > 1) continue;
          const auto triangles = ImageTriangles(kRect, {ImageType::Filled, method, amount, origin, clockwise});
          const float whole = kRect.width * kRect.height;
          // Radial sweeps of a rectangle cover equal angles, not equal areas, except at 0, 1 and
          // for the symmetric half of a 360 or 180 sweep.
          const bool exact = method == FillMethod::Horizontal || method == FillMethod::Vertical || amount == 0.0f || amount == 1.0f ||
                             (amount == 0.5f && method != FillMethod::Radial90);
          // The whole is 200 * 100 = 20000, so the tolerance is 2: a horizontal quarter must come
          // to 5000 within 2.
          if (exact) EXPECT_NEAR(Area(triangles), whole * amount, whole * 1e-4f) << static_cast<int>(method) << " origin " << origin << " amount " << amount;
          else EXPECT_GT(Area(triangles), 0.0f);
        }
}

TEST(UiGeometry, FillsStartFromTheirOrigin) {
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    Vector2 inside;
    Vector2 outside;
  };
  // Points in kRect (x 10..210, y 20..120) that a quarter fill covers and leaves.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, true, {20, 70}, {200, 70}},
      {FillMethod::Horizontal, 1, true, {200, 70}, {20, 70}},
      {FillMethod::Vertical, 0, true, {110, 25}, {110, 115}},
      {FillMethod::Vertical, 1, true, {110, 115}, {110, 25}},
      // From the bottom, clockwise on the screen: towards the left.
      {FillMethod::Radial360, 0, true, {90, 25}, {130, 25}},
      {FillMethod::Radial360, 0, false, {130, 25}, {90, 25}},
      {FillMethod::Radial360, 2, true, {130, 115}, {90, 115}},
      {FillMethod::Radial180, 0, true, {15, 30}, {205, 30}},
      {FillMethod::Radial90, 0, true, {15, 115}, {205, 25}},
  };
  for (const Case& c : cases) {
    // A horizontal quarter from origin 0 spans x 10 to 60, so x = 20 is covered and x = 200 is
    // not.
    const auto triangles = ImageTriangles(kRect, {ImageType::Filled, c.method, 0.25f, c.origin, c.clockwise});
    EXPECT_TRUE(Covers(triangles, c.inside)) << static_cast<int>(c.method) << " origin " << c.origin;
    EXPECT_FALSE(Covers(triangles, c.outside)) << static_cast<int>(c.method) << " origin " << c.origin;
  }
}

TEST(UiGeometry, UnfilledTypesShowTheWholeRectangleWithFullTextureCoordinates) {
  for (ImageType type : {ImageType::Simple, ImageType::Sliced, ImageType::Tiled}) {
    // The amount of 0.1 must have no effect here; applying it would leave 2000 instead of 20000.
    const auto triangles = ImageTriangles(kRect, {type, FillMethod::Horizontal, 0.1f, 0, true});
    EXPECT_NEAR(Area(triangles), kRect.width * kRect.height, 1e-2f);
    for (const UiVertex& v : triangles) {
      EXPECT_NEAR(v.uv.x, (v.position.x - kRect.x) / kRect.width, 1e-5f);
      EXPECT_NEAR(v.uv.y, (v.position.y - kRect.y) / kRect.height, 1e-5f);
    }
  }
}

}  // namespace
