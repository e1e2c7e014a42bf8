// Primitive mesh generation.
#include "render/Meshes.h"

#include <cmath>
#include <numbers>

namespace Engine::Render {
namespace {

// Builds the vertices, normals and triangle indices of the primitive shapes. BuildPrimitive picks
// the shape: flat faces go through AddQuad, while round ones are laid out as rings of kSegments +
// 1 vertices joined by index arithmetic, the last vertex of a ring repeating the position of the
// first. Vertices are shared only where the normal is the same too, so hard edges have a copy for
// each face. Nothing is cached; each call returns a new mesh.
constexpr int kSegments = 24;  // around the Y axis
constexpr int kRings = 16;     // from pole to pole of a sphere

// Appends four vertices and the triangles 0-1-2 and 0-2-3, offset by base so that several quads
// can share a mesh. The callers choose u and v so that u x v is the negative of normal; swapping
// the two would reverse the winding of the face.
void AddQuad(MeshData& mesh, const Vector3& corner, const Vector3& u, const Vector3& v, const Vector3& normal) {
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back({corner, normal});
  mesh.vertices.push_back({corner + u, normal});
  mesh.vertices.push_back({corner + u + v, normal});
  mesh.vertices.push_back({corner + v, normal});
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Each corner occurs three times, once per adjoining face with that face's normal: 24 vertices and
// 36 indices.
MeshData Cube() {
  MeshData mesh;
  const float h = 0.5f;
  AddQuad(mesh, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
  AddQuad(mesh, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});
  AddQuad(mesh, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  AddQuad(mesh, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0});
  AddQuad(mesh, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  AddQuad(mesh, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  return mesh;
}

// Rings of a sphere of `radius`; the upper half is raised by `stretch`, the lower lowered,
// which makes a capsule (a sphere when stretch is 0).
MeshData RoundBody(float radius, float stretch) {
  MeshData mesh;
  // The loop below runs to rings inclusive, so a sphere has 17 rows of vertices and a capsule 18.
  const int rings = kRings + (stretch > 0.0f ? 1 : 0);
  for (int r = 0; r <= rings; ++r) {
    // A capsule repeats the equator ring, once for each half.
    const int ring = (stretch > 0.0f && r > kRings / 2) ? r - 1 : r;
    // Ring 0 is the top pole, where the radius is 0 and the whole row falls on one point; ring 8
    // is the equator.
    const float phi = std::numbers::pi_v<float> * static_cast<float>(ring) / kRings;
    const float y = std::cos(phi);
    const float ringRadius = std::sin(phi);
    // Rows 8 and 9 of a capsule are the same equator, raised and lowered, so the strip between
    // them becomes the straight wall. Radius 0.5 and stretch 0.5 reach from y = -1 to 1.
    const float offset = stretch > 0.0f ? (r <= kRings / 2 ? stretch : -stretch) : 0.0f;
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
      const Vector3 normal{ringRadius * std::cos(theta), y, ringRadius * std::sin(theta)};
      mesh.vertices.push_back({normal * radius + Vector3(0.0f, offset, 0.0f), normal});
    }
  }
  const auto stride = static_cast<std::uint32_t>(kSegments + 1);
  for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r)
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(kSegments); ++s) {
      // With a stride of 25, row 1 and segment 2 give a = 27 and b = 52, thus the triangles
      // 27-52-28 and 28-52-53.
      const std::uint32_t a = r * stride + s;
      const std::uint32_t b = a + stride;
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return mesh;
}

// The wall and the caps keep separate rim vertices, because the wall's normals point outwards and
// the caps' along Y.
MeshData Cylinder() {
  MeshData mesh;
  const float radius = 0.5f;
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? -1.0f : 1.0f;
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
      const Vector3 normal{std::cos(theta), 0.0f, std::sin(theta)};
      mesh.vertices.push_back({Vector3(normal.x * radius, y, normal.z * radius), normal});
    }
  }
  const auto stride = static_cast<std::uint32_t>(kSegments + 1);
  for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(kSegments); ++s)
    mesh.indices.insert(mesh.indices.end(), {s, s + stride, s + 1, s + 1, s + stride, s + stride + 1});
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? -1.0f : 1.0f;
    const Vector3 normal{0.0f, y, 0.0f};
    // Taken before the centre is added, so it is the centre's own index: 50 for the lower cap,
    // after the wall's two rows of 25, and 76 for the upper.
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({Vector3(0.0f, y, 0.0f), normal});
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
      mesh.vertices.push_back({Vector3(std::cos(theta) * radius, y, std::sin(theta) * radius), normal});
    }
    // The last segment, 23, uses centre + 24 and centre + 25; the repeated rim vertex closes the
    // fan without wrapping the index.
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(kSegments); ++s)
      mesh.indices.insert(mesh.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
  }
  return mesh;
}

}  // namespace

MeshData BuildPrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube:
      return Cube();
    case PrimitiveType::Sphere:
      return RoundBody(0.5f, 0.0f);
    case PrimitiveType::Capsule:
      return RoundBody(0.5f, 0.5f);
    case PrimitiveType::Cylinder:
      return Cylinder();
    case PrimitiveType::Plane: {
      MeshData mesh;
      AddQuad(mesh, {-5.0f, 0.0f, -5.0f}, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, {0.0f, 1.0f, 0.0f});
      return mesh;
    }
    case PrimitiveType::Quad: {
      MeshData mesh;
      AddQuad(mesh, {-0.5f, -0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
      return mesh;
    }
  }
  // Reached only by a value outside the enumerators handled above.
  return Cube();
}

}  // namespace Engine::Render
