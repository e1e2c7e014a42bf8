// Fill shapes of UI images.
#include "render/UiGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace Engine::Render {
namespace {

// Turns an image's rectangle and fill settings into a triangle list. ImageTriangles picks the
// case: straight fills cut the rectangle and go through AddRect, radial ones choose a centre and a
// start angle and go through AddSector. Each vertex is made by At against the whole rectangle, so
// a partial fill uncovers the texture instead of squeezing it. Angles run counter-clockwise from
// the right, with y up.
constexpr float kPi = std::numbers::pi_v<float>;

UiVertex At(const Rect& rect, const Vector2& p) {
  // A side of zero length gives coordinate 0 instead of a division by zero.
  const Vector2 uv{rect.width > 0.0f ? (p.x - rect.x) / rect.width : 0.0f, rect.height > 0.0f ? (p.y - rect.y) / rect.height : 0.0f};
  return {p, uv};
}

void AddRect(std::vector<UiVertex>& out, const Rect& whole, const Rect& part) {
  const Vector2 a = part.min();
  const Vector2 c = part.max();
  const Vector2 b{c.x, a.y};
  const Vector2 d{a.x, c.y};
  // Two counter-clockwise triangles that share the diagonal from a to c.
  for (const Vector2& p : {a, b, c, a, c, d}) out.push_back(At(whole, p));
}

// Where a ray from `centre` (inside or on the rectangle) along `angle` leaves the rectangle.
Vector2 Exit(const Rect& rect, const Vector2& centre, float angle) {
  const Vector2 dir{std::cos(angle), std::sin(angle)};
  float t = std::numeric_limits<float>::max();
  // Sides almost parallel to the ray are left out. For a ray straight up from the bottom-left
  // corner, cos gives a tiny value instead of 0, and the left side would then end the ray at
  // length 0.
  constexpr float kTiny = 1e-6f;
  if (dir.x > kTiny) t = std::min(t, (rect.x + rect.width - centre.x) / dir.x);
  if (dir.x < -kTiny) t = std::min(t, (rect.x - centre.x) / dir.x);
  if (dir.y > kTiny) t = std::min(t, (rect.y + rect.height - centre.y) / dir.y);
  if (dir.y < -kTiny) t = std::min(t, (rect.y - centre.y) / dir.y);
  return centre + dir * std::max(t, 0.0f);
}

// Builds a fan around centre. sweep is a positive size in radians and clockwise gives its sense; a
// clockwise sweep also yields clockwise triangles, unlike AddRect.
void AddSector(std::vector<UiVertex>& out, const Rect& rect, const Vector2& centre, float start, float sweep, bool clockwise) {
  if (sweep <= 0.0f) return;
  const float direction = clockwise ? -1.0f : 1.0f;
  // Points along the boundary, by their turn from the start.
  struct Stop {
    float turn;
    Vector2 point;
  };
  std::vector<Stop> stops{{0.0f, Exit(rect, centre, start)}, {sweep, Exit(rect, centre, start + direction * sweep)}};
  const std::array<Vector2, 4> corners{rect.min(), Vector2(rect.x + rect.width, rect.y), rect.max(), Vector2(rect.x, rect.y + rect.height)};
  for (const Vector2& corner : corners) {
    const Vector2 d = corner - centre;
    // A corner that is itself the centre, as in Radial90, has no direction.
    if (glm::length(d) < 1e-4f) continue;
    // Turn is measured in the sweep's own sense. Clockwise from -90 degrees, a corner at -135 has
    // turn 45, and one at -45 has turn -45, which becomes 315 below.
    float turn = direction * (std::atan2(d.y, d.x) - start);
    turn = std::fmod(turn, 2.0f * kPi);
    if (turn < 0.0f) turn += 2.0f * kPi;
    // Corners at either end of the sweep would only add empty triangles, as the end rays already
    // meet the boundary there.
    if (turn > 1e-5f && turn < sweep - 1e-5f) stops.push_back({turn, corner});
  }
  // The corners come in a fixed order, but the fan needs neighbours along the boundary. Half of a
  // square filled from the bottom has 4 stops and so 3 triangles.
  std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.turn < b.turn; });
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    out.push_back(At(rect, centre));
    out.push_back(At(rect, stops[i].point));
    out.push_back(At(rect, stops[i + 1].point));
  }
}

float Radians(float degrees) { return degrees * kPi / 180.0f; }

}  // namespace

std::vector<UiVertex> ImageTriangles(const Rect& rect, const FillShape& fill) {
  std::vector<UiVertex> out;
  if (fill.type != UI::ImageType::Filled) {
    AddRect(out, rect, rect);
    return out;
  }
  const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
  if (amount <= 0.0f) return out;
  const int origin = fill.origin;
  switch (fill.method) {
    case UI::FillMethod::Horizontal: {
      Rect part = rect;
      part.width = rect.width * amount;
      // With width 200 and amount 0.25 the part is 50 wide and starts 150 from the left. Any
      // origin other than 1 fills from the left.
      if (origin == 1) part.x = rect.x + rect.width - part.width;
      AddRect(out, rect, part);
      return out;
    }
    case UI::FillMethod::Vertical: {
      Rect part = rect;
      part.height = rect.height * amount;
      if (origin == 1) part.y = rect.y + rect.height - part.height;
      AddRect(out, rect, part);
      return out;
    }
    case UI::FillMethod::Radial90: {
      const std::array<Vector2, 4> centres{rect.min(), Vector2(rect.x, rect.y + rect.height), rect.max(), Vector2(rect.x + rect.width, rect.y)};
      constexpr std::array<float, 4> inward{45.0f, -45.0f, -135.0f, 135.0f};
      const int o = std::clamp(origin, 0, 3);
      // inward points from the corner into the rectangle, and the sweep starts 45 degrees to one
      // side of it. Clockwise at the bottom-left it starts at 90, along the left edge, and ends at
      // 0.
      const float start = inward[o] + (fill.clockwise ? 45.0f : -45.0f);
      AddSector(out, rect, centres[o], Radians(start), Radians(90.0f) * amount, fill.clockwise);
      return out;
    }
    case UI::FillMethod::Radial180: {
      const Vector2 c = rect.center();
      const std::array<Vector2, 4> centres{Vector2(c.x, rect.y), Vector2(rect.x, c.y), Vector2(c.x, rect.y + rect.height), Vector2(rect.x + rect.width, c.y)};
      constexpr std::array<float, 4> inward{90.0f, 0.0f, -90.0f, 180.0f};
      const int o = std::clamp(origin, 0, 3);
      // Same scheme with a half turn: clockwise from the bottom middle it starts at 180 and passes
      // 90 on its way to 0.
      const float start = inward[o] + (fill.clockwise ? 90.0f : -90.0f);
      AddSector(out, rect, centres[o], Radians(start), Radians(180.0f) * amount, fill.clockwise);
      return out;
    }
    case UI::FillMethod::Radial360: {
      constexpr std::array<float, 4> starts{-90.0f, 0.0f, 90.0f, 180.0f};
      AddSector(out, rect, rect.center(), Radians(starts[std::clamp(origin, 0, 3)]), Radians(360.0f) * amount, fill.clockwise);
      return out;
    }
  }
  return out;
}

}  // namespace Engine::Render
