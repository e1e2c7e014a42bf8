// Vertex data of the engine's primitive meshes, built in code at the engine's sizes: a unit
// cube, a sphere of diameter 1, a cylinder and a capsule 2 high and 1 wide, a 10 x 10 plane
// facing +Y and a unit quad facing -Z.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/rendering/MeshRenderer.h"

namespace Engine::Render {

struct MeshVertex {
  Vector3 position;
  Vector3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
};

MeshData BuildPrimitive(PrimitiveType type);

}  // namespace Engine::Render
