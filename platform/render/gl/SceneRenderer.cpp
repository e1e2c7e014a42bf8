// Scene, particle and UI drawing with OpenGL 3.3 core.
#include "render/gl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/runtime/EnabledList.h"
#include "engine/runtime/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "render/Meshes.h"

namespace Engine::Render {
namespace {

// Renders the world into an offscreen frame. Draw gathers all mesh instances once, then runs the
// cameras in depth order: those with a target texture first, so that UI images can show their
// result, then those of the frame, and last the screen canvases on top. Each camera draws opaque
// meshes, then particles, then its world canvases. Particles and UI share one vertex batch,
// sprites_, with one current texture; a pass must flush it before its matrix or GL state changes.
// SimulateParticles advances the particles apart from drawing, and ReadPixels copies the finished
// frame back.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
void main() {
  gl_Position = uViewProjection * (aModel * vec4(aPosition, 1.0));
  // Rotation times inverse scale: the normal matrix of a model without shear.
  mat3 m = mat3(aModel);
  vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(scale2, vec3(1e-12)));
  vColor = aColor;
}
)";

// Lambert shading. uLightDirection points the way the light travels, hence the minus sign, and
// must have unit length, which DrawMeshes sees to. Interpolation shortens normals, so they are
// normalised again per fragment.
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 outColor;
void main() {
  float diffuse = max(dot(normalize(vNormal), -uLightDirection), 0.0);
  outColor = vec4(vColor.rgb * (uAmbient + uLightColor * diffuse), vColor.a);
}
)";

// Positions arrive already in world or screen space, so elements with different transforms can
// share one draw and one matrix.
constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uMatrix * vec4(aPosition, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

// The vertex colour multiplies the texture, so the white texture yields a plain coloured shape.
constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

// One mesh is built for each entry. CollectInstances looks meshes up with at(), which throws for a
// type that is not listed here.
constexpr PrimitiveType kPrimitives[] = {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                                         PrimitiveType::Cube,   PrimitiveType::Plane,   PrimitiveType::Quad};
// 16 + 4 floats, read by the shader as five vec4 attributes at locations 2 to 6. The order in
// CollectInstances and the attribute setup must agree with it.
constexpr int kInstanceFloats = 20;  // a 4x4 model matrix and a colour
// Multiplied into the colour of a button that is enabled but not interactable.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
// Fill of an enabled button that has no enabled image of its own.
constexpr Color kButtonColor{0.92f, 0.92f, 0.92f, 1.0f};

// Left-handed view (+Z forward) into GL clip space, matching Camera's screen conversions.
Matrix4x4 Projection(const Camera& camera, float aspect) {
  const float n = camera.nearClipPlane;
  const float f = camera.farClipPlane;
  Matrix4x4 m(0.0f);
  // Matrices are indexed column first, so m[3][2] is the z translation. With near 1 and far 3, the
  // z scale is 1 and the offset -2: depth 1 maps to -1 and depth 3 to 1.
  if (camera.orthographic) {
    const float halfHeight = camera.orthographicSize;
    m[0][0] = 1.0f / (halfHeight * aspect);
    m[1][1] = 1.0f / halfHeight;
    m[2][2] = 2.0f / (f - n);
    m[3][2] = -(f + n) / (f - n);
    m[3][3] = 1.0f;
  } else {
    // fieldOfView is the vertical angle in degrees: 90 gives a half height of 1, and with aspect 2
    // the x scale is 0.5.
    const float halfHeight = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    m[0][0] = 1.0f / (halfHeight * aspect);
    m[1][1] = 1.0f / halfHeight;
    m[2][2] = (f + n) / (f - n);
    // Copies view z into clip w, so points ahead of the camera have a positive w. With near 1 and
    // far 3, z 3 gives clip z 2 * 3 - 3 = 3 and w 3, which is depth 1 after the division.
    m[2][3] = 1.0f;
    m[3][2] = -2.0f * f * n / (f - n);
  }
  return m;
}

// Inverts the camera's position and rotation only; its scale is left out, so a scaled camera
// object does not stretch the picture.
Matrix4x4 View(const Camera& camera) {
  const Transform& t = *camera.transform();
  const Matrix4x4 world = glm::translate(Matrix4x4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(world);
}

// The six planes (inward normals, not normalised) of the clip volume of a view-projection.
std::array<Vector4, 6> FrustumPlanes(const Matrix4x4& m) {
  // The matrix is stored by columns, so a row has to be gathered across all four.
  const auto row = [&m](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vector4 w = row(3);
  // A point is inside when -w <= x <= w, and likewise for y and z. Each bound becomes a plane
  // whose dot product with the point is not negative inside: left is w + x, right is w - x.
  return {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
}

// Whether a sphere lies wholly outside one of the planes: the camera cannot see it.
bool OutsideFrustum(const std::array<Vector4, 6>& planes, const Vector4& sphere) {
  const Vector3 centre(sphere);
  for (const Vector4& p : planes) {
    const Vector3 n(p);
    // The planes are not normalised, so the radius is scaled by the normal's length instead: with
    // length 2 and radius 1, the sphere is out below -2. A sphere beyond a corner may still pass,
    // which only costs a needless draw.
    if (glm::dot(n, centre) + p.w < -sphere.w * glm::length(n)) return true;
  }
  return false;
}

// Maps pixels to clip space with the origin at the bottom left: at width 800, x 0 becomes -1, x
// 400 becomes 0 and x 800 becomes 1.
Matrix4x4 Ortho(float width, float height) {
  Matrix4x4 m(1.0f);
  m[0][0] = 2.0f / width;
  m[1][1] = 2.0f / height;
  m[2][2] = -1.0f;
  m[3][0] = -1.0f;
  m[3][1] = -1.0f;
  return m;
}


}  // namespace

// Builds all fixed GL objects: the two programs, a vertex array for each primitive, the sprite
// vertex array and two small textures. It issues GL calls, so a context must be current.
SceneRenderer::SceneRenderer(Runtime& runtime, const RenderOptions& options) : runtime_(runtime), options_(options) {
  meshProgram_ = Gl::MakeProgram(kMeshVertex, kMeshFragment);
  meshViewProjection_ = Gl::Uniform(meshProgram_, "uViewProjection");
  lightDirection_ = Gl::Uniform(meshProgram_, "uLightDirection");
  lightColor_ = Gl::Uniform(meshProgram_, "uLightColor");
  ambient_ = Gl::Uniform(meshProgram_, "uAmbient");
  spriteProgram_ = Gl::MakeProgram(kSpriteVertex, kSpriteFragment);
  spriteMatrix_ = Gl::Uniform(spriteProgram_, "uMatrix");
  spriteTexture_ = Gl::Uniform(spriteProgram_, "uTexture");

  for (PrimitiveType type : kPrimitives) {
    const MeshData data = BuildPrimitive(type);
    Mesh mesh;
    mesh.vao = Gl::MakeVertexArray();
    mesh.vertices = Gl::MakeBuffer();
    mesh.indices = Gl::MakeBuffer();
    mesh.instances = Gl::MakeBuffer();
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());
    // Measured from the mesh's origin, not its middle, because CollectInstances centres the sphere
    // on the instance's translation.
    for (const MeshVertex& v : data.vertices) mesh.boundRadius = std::max(mesh.boundRadius, glm::length(v.position));
    glBindVertexArray(mesh.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    // The index buffer binding is part of the vertex array's state, so it must be made while that
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(), GL_STATIC_DRAW);
    // glVertexAttribPointer records the buffer bound at the time of the call, so attributes 0 and
    // 1 stay with the vertex buffer while the following ones read the instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances.get());
    constexpr GLsizei stride = kInstanceFloats * sizeof(float);
    // Columns 0 to 3 are the model matrix and column 4 the colour, which starts at byte 64 of the
    // 80-byte stride and lands at location 6.
    for (GLuint column = 0; column < 5; ++column) {
      glEnableVertexAttribArray(2 + column);
      glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(column * 4 * sizeof(float)));
      // Divisor 1 advances the attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(2 + column, 1);
    }
    meshes_.emplace(type, std::move(mesh));
  }
  glBindVertexArray(0);

  spriteVao_ = Gl::MakeVertexArray();
  spriteBuffer_ = Gl::MakeBuffer();
  glBindVertexArray(spriteVao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_.get());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<const void*>(offsetof(SpriteVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<const void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<const void*>(offsetof(SpriteVertex, color)));
  glBindVertexArray(0);

  // Stands in wherever a shape has no picture, so that one sprite program serves both cases.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = Gl::MakeRgbaTexture(1, 1, white);
  constexpr int kDisc = 32;
  // Colour bytes stay 255 and only alpha is shaped below, so a particle's tint comes from its
  // vertices alone.
  std::vector<std::uint8_t> disc(kDisc * kDisc * 4, 255);
  for (int y = 0; y < kDisc; ++y)
    for (int x = 0; x < kDisc; ++x) {
      // Takes the pixel's centre into -1 to 1: x 0 gives -0.96875 and x 31 gives 0.96875, which
      // keeps the disc symmetric.
      const float dx = (static_cast<float>(x) + 0.5f) / kDisc * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / kDisc * 2.0f - 1.0f;
      const float falloff = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // Doubling and capping makes the inner half of the radius opaque and fades the outer half:
      // distance 0.5 gives 255, distance 0.75 gives 127, and the corners give 0.
      disc[static_cast<std::size_t>(y * kDisc + x) * 4 + 3] = static_cast<std::uint8_t>(std::min(255.0f, falloff * 2.0f * 255.0f));
    }
  particleDisc_ = Gl::MakeRgbaTexture(kDisc, kDisc, disc.data());
}

SceneRenderer::~SceneRenderer() = default;

// Copies the pixels into a GL texture at the time of the call. A null texture removes the name,
// and a known name is replaced.
void SceneRenderer::RegisterTexture(const std::string& name, std::shared_ptr<const Texture2D> texture) {
  if (!texture) {
    namedTextures_.erase(name);
    return;
  }
  NamedTexture entry;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(texture->GetPixels32().size() * 4);
  for (const Color32& c : texture->GetPixels32()) bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
  entry.texture = Gl::MakeRgbaTexture(texture->width(), texture->height(), bytes.data());
  // The pointer is moved last because the lines above still read from it.
  entry.source = std::move(texture);
  namedTextures_[name] = std::move(entry);
}

// Keeps one target per name and remakes it when the size differs, which drops its former contents.
// TextureFor searches the same map, so UI images find a camera's output by name.
Gl::RenderTarget& SceneRenderer::RenderTexture(const std::string& name, int width, int height) {
  auto it = renderTextures_.find(name);
  if (it == renderTextures_.end() || it->second.width != width || it->second.height != height)
    it = renderTextures_.insert_or_assign(name, Gl::MakeRenderTarget(width, height)).first;
  return it->second;
}

void SceneRenderer::Draw(int width, int height) {
  stats_ = {};
  // A minimised window may report size 0; at least 1 by 1 keeps the target valid and the aspect
  // ratio free of a division by zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (frame_.width != width || frame_.height != height) frame_ = Gl::MakeRenderTarget(width, height);

  // Done once per frame; each camera then culls and sorts from the same lists.
  CollectInstances();
  canvases_ = UI::Canvas::RootCanvases();

  std::vector<Camera*> cameras = Camera::allCameras();
  // Lower depth draws first, so higher depth ends up on top; a stable sort keeps the given order
  // among equals.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  for (Camera* camera : cameras) {
    if (camera->targetTexture.empty()) continue;
    const int w = std::max(1, static_cast<int>(camera->targetSize.x));
    const int h = std::max(1, static_cast<int>(camera->targetSize.y));
    Gl::RenderTarget& target = RenderTexture(camera->targetTexture, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer.get());
    DrawCamera(*camera, w, h, true);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, frame_.framebuffer.get());
  glViewport(0, 0, width, height);
  // glClear leaves the depth buffer alone while depth writes are off, so they are turned on first.
  glDepthMask(GL_TRUE);
  // Gives the canvases a black backdrop when no camera draws to the frame.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  bool first = true;
  for (Camera* camera : cameras) {
    if (!camera->targetTexture.empty()) continue;
    // The first camera fills the frame with the background colour; later ones clear depth only and
    // draw over what is there.
    DrawCamera(*camera, width, height, first);
    first = false;
  }
  DrawScreenCanvases(width, height);
}

// Rebuilds the lists of each primitive type from the registered renderers. Clearing keeps the
// vectors' capacity for the next frame, and without a registry the lists stay empty.
void SceneRenderer::CollectInstances() {
  for (auto& [type, mesh] : meshes_) {
    mesh.instanceData.clear();
    mesh.bounds.clear();
    mesh.instanceCount = 0;
    mesh.mirrored = false;
  }
  const auto* registry = runtime_.FindSubsystem<RendererRegistry>();
  if (!registry) return;
  for (const MeshRenderer* renderer : registry->renderers()) {
    Mesh& mesh = meshes_.at(renderer->mesh);
    const Matrix4x4 model = renderer->transform()->localToWorldMatrix();
    const float* m = &model[0][0];
    // The 16 floats go in column by column, as the shader's mat4 attribute expects them.
    mesh.instanceData.insert(mesh.instanceData.end(), m, m + 16);
    const Color& c = renderer->material.color;
    mesh.instanceData.insert(mesh.instanceData.end(), {c.r, c.g, c.b, c.a});
    // The longest axis of the model matrix scales the mesh's bounding sphere.
    const float scale = std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])), glm::length(Vector3(model[2]))});
    // xyz holds the centre in world space and w the radius, the form OutsideFrustum takes.
    mesh.bounds.emplace_back(Vector3(model[3]), mesh.boundRadius * scale);
    // A negative determinant, such as from scale (-1, 1, 1), flips the winding. Instances of a
    // type share one draw and one culling state, so a single mirrored one marks the whole type.
    mesh.mirrored = mesh.mirrored || glm::determinant(glm::mat3(model)) < 0.0f;
    ++mesh.instanceCount;
  }
  // Counted before culling and once per frame, whatever the number of cameras.
  for (auto& [type, mesh] : meshes_) stats_.meshInstances += mesh.instanceCount;
}

void SceneRenderer::DrawCamera(const Camera& camera, int width, int height, bool clearColor) {
  ++stats_.cameras;
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  if (clearColor) {
    const Color& bg = options_.background;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const Matrix4x4 viewProjection = Projection(camera, aspect) * View(camera);
  // Meshes go first because they write the depth that particles and world canvases are then tested
  // against.
  DrawMeshes(viewProjection);
  DrawParticles(camera, viewProjection);
  DrawWorldCanvases(camera, viewProjection);
}

void SceneRenderer::DrawMeshes(const Matrix4x4& viewProjection) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(meshProgram_.get());
  glUniformMatrix4fv(meshViewProjection_, 1, GL_FALSE, &viewProjection[0][0]);
  const Lighting& light = options_.lighting;
  // Normalising a zero vector would give NaN, so a light without direction shines straight down.
  const Vector3 direction = glm::length(light.direction) > 0.0f ? glm::normalize(light.direction) : Vector3(0.0f, -1.0f, 0.0f);
  glUniform3f(lightDirection_, direction.x, direction.y, direction.z);
  glUniform3f(lightColor_, light.color.r, light.color.g, light.color.b);
  glUniform3f(ambient_, light.ambient.r, light.ambient.g, light.ambient.b);
  // Instances wholly outside this camera's view are left out of its draw: a software
  // rasteriser would otherwise transform and clip every one of them. The rest go nearest first,
  // so that the depth test rejects hidden fragments before they are shaded.
  const std::array<Vector4, 6> planes = FrustumPlanes(viewProjection);
  // The row that yields clip w. In perspective that is the distance along the view axis; for an
  // orthographic camera it is 1 for every point, so the stable sort leaves the collected order.
  const Vector4 depthRow(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3], viewProjection[3][3]);
  for (auto& [type, mesh] : meshes_) {
    if (mesh.instanceCount == 0) continue;
    mesh.visibleData.clear();
    mesh.order.clear();
    for (std::size_t i = 0; i < mesh.bounds.size(); ++i) {
      if (OutsideFrustum(planes, mesh.bounds[i])) continue;
      const Vector4& b = mesh.bounds[i];
      // Pairs the depth with the instance's index, so the sort moves small pairs and not 20 floats
      // at a time.
      mesh.order.emplace_back(glm::dot(depthRow, Vector4(b.x, b.y, b.z, 1.0f)), static_cast<std::uint32_t>(i));
    }
    std::stable_sort(mesh.order.begin(), mesh.order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    mesh.visibleData.reserve(mesh.order.size() * kInstanceFloats);
    for (const auto& [depth, i] : mesh.order) {
      // Instance 2 starts at float 40.
      const auto first = mesh.instanceData.begin() + static_cast<std::ptrdiff_t>(i * kInstanceFloats);
      mesh.visibleData.insert(mesh.visibleData.end(), first, first + kInstanceFloats);
    }
    if (mesh.visibleData.empty()) continue;
    const auto visible = static_cast<GLsizei>(mesh.visibleData.size() / kInstanceFloats);
    // A cube is closed and its faces turn the same way: the faces turned away are always hidden
    // behind the others, so they are not rasterised (unless a mirroring matrix turns some over).
    if (type == PrimitiveType::Cube && !mesh.mirrored) {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace(GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances.get());
    // Replaces the buffer's whole store, so the next camera can upload its own selection without
    // disturbing a draw already issued.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.visibleData.size() * sizeof(float)), mesh.visibleData.data(), GL_STREAM_DRAW);
    glBindVertexArray(mesh.vao.get());
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, visible);
    ++stats_.drawCalls;
  }
  // The sprite passes don't set culling themselves, and world canvases may be seen from behind, so
  // it must be off when this returns.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

// Advances living particles, removes expired ones, then emits new ones, so that a fresh particle
// starts at age 0 and is not moved until the next step.
void SceneRenderer::SimulateParticles(float deltaTime) {
  // Xorshift generator. The low 24 bits divided by 2^24 give a value from 0 up to but not
  // including 1. A state of 0 would stay 0, so it must start non-zero.
  auto random01 = [this] {
    randomState_ ^= randomState_ << 13;
    randomState_ ^= randomState_ >> 17;
    randomState_ ^= randomState_ << 5;
    return static_cast<float>(randomState_ & 0xFFFFFF) / static_cast<float>(0x1000000);
  };
  // Marks every emitter as gone; the loop below marks those of enabled systems again, and the rest
  // are erased at the end.
  for (auto& [system, emitter] : emitters_) emitter.seen = false;
  for (ParticleSystem* system : EnabledList<ParticleSystem>::Of(runtime_)) {
    Emitter& emitter = emitters_[system];
    emitter.seen = true;
    for (Particle& p : emitter.particles) {
      p.age += deltaTime;
      p.position += p.velocity * deltaTime;
    }
    std::erase_if(emitter.particles, [](const Particle& p) { return p.age >= p.lifetime; });
    int due = 0;
    // A changed play count means the system was started since the last step. It brings one burst,
    // even after several starts, and discards the fraction owed from before.
    if (system->playCount() != emitter.seenPlays) {
      emitter.seenPlays = system->playCount();
      emitter.owed = 0.0f;
      due += std::max(system->burstCount, 0);
    }
    if (system->isPlaying()) {
      // Carries the fraction over so that slow rates still emit: rate 10 with steps of 0.25 s owes
      // 2.5, emits 2 and keeps 0.5, then emits 3 in the next step.
      emitter.owed += std::max(system->emissionRate, 0.0f) * deltaTime;
      const int whole = static_cast<int>(emitter.owed);
      emitter.owed -= static_cast<float>(whole);
      due += whole;
    }
    // Limits a system to 10000 living particles: with 9995 alive and 20 due, 5 are emitted and the
    // other 15 are dropped, not owed.
    due = std::min(due, 10000 - static_cast<int>(emitter.particles.size()));
    const Transform& t = *system->transform();
    for (int i = 0; i < due; ++i) {
      // A cone of 25 degrees about the system's forward.
      const float angle = glm::radians(25.0f) * std::sqrt(random01());
      const float around = 2.0f * std::numbers::pi_v<float> * random01();
      const Vector3 local{std::sin(angle) * std::cos(around), std::sin(angle) * std::sin(around), std::cos(angle)};
      // The least lifetime of 0.001 keeps DrawParticles from dividing by zero when it fades the
      // particle.
      emitter.particles.push_back({t.position(), t.TransformDirection(local) * system->startSpeed, 0.0f,
                                   std::max(system->startLifetime, 1e-3f), system->startSize, system->startColor});
    }
  }
  // Drops the particles of systems that are no longer enabled, along with the pointers used as
  // their keys.
  std::erase_if(emitters_, [](const auto& entry) { return !entry.second.seen; });
}

// Builds a square for each particle along the camera's right and up axes, so that it faces this
// camera; the vertices are therefore made anew for every camera.
void SceneRenderer::DrawParticles(const Camera& camera, const Matrix4x4& viewProjection) {
  const Vector3 right = camera.transform()->right();
  const Vector3 up = camera.transform()->up();
  std::size_t count = 0;
  for (const auto& [system, emitter] : emitters_) {
    for (const Particle& p : emitter.particles) {
      const Vector3 r = right * (p.size * 0.5f);
      const Vector3 u = up * (p.size * 0.5f);
      Color color = p.color;
      // Fades evenly to nothing over the lifetime: age 1 of 4 leaves 0.75 of the alpha.
      color.a *= 1.0f - p.age / p.lifetime;
      const SpriteVertex a{p.position - r - u, {0, 0}, color}, b{p.position + r - u, {1, 0}, color};
      const SpriteVertex c{p.position + r + u, {1, 1}, color}, d{p.position - r + u, {0, 1}, color};
      sprites_.insert(sprites_.end(), {a, b, c, a, c, d});
      ++count;
    }
  }
  // Each camera draws the same particles, so the largest count is kept rather than the sum.
  stats_.particles = std::max(stats_.particles, static_cast<int>(count));
  if (sprites_.empty()) return;
  glEnable(GL_DEPTH_TEST);
  // Particles are hidden by meshes but write no depth; as they aren't sorted, a near one would
  // otherwise cut out those behind it.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Colour is blended by source alpha, while the target's alpha gathers coverage, so a render
  // texture shown later has usable alpha.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(spriteProgram_.get());
  glUniformMatrix4fv(spriteMatrix_, 1, GL_FALSE, &viewProjection[0][0]);
  // All particles use the disc, so the batch texture is set directly and one draw covers them.
  spriteBatchTexture_ = particleDisc_.get();
  FlushSprites();
  glDepthMask(GL_TRUE);
}

// Draws the world canvases that belong to this camera: a canvas with its own camera appears only
// there, the others only in the main camera.
void SceneRenderer::DrawWorldCanvases(const Camera& camera, const Matrix4x4& viewProjection) {
  const Camera* main = Camera::main();
  bool any = false;
  for (const UI::Canvas* canvas : canvases_) {
    if (canvas->isScreenSpace()) continue;
    const Camera* seenBy = canvas->worldCamera ? canvas->worldCamera.get() : main;
    if (seenBy != &camera) continue;
    // GL state is set only when the first matching canvas turns up, so cameras without one skip
    // the work.
    if (!any) {
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUseProgram(spriteProgram_.get());
      glUniformMatrix4fv(spriteMatrix_, 1, GL_FALSE, &viewProjection[0][0]);
      any = true;
    }
    DrawUiTree(*canvas->gameObject(), false);
  }
  if (any) {
    // What is still waiting needs this camera's matrix, so it is drawn before the next pass
    // changes it.
    FlushSprites();
    glDepthMask(GL_TRUE);
  }
}

// Draws without a depth test, so order alone decides: later canvases, and children within a
// canvas, cover what was drawn before them.
void SceneRenderer::DrawScreenCanvases(int width, int height) {
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(spriteProgram_.get());
  const Matrix4x4 ortho = Ortho(static_cast<float>(width), static_cast<float>(height));
  glUniformMatrix4fv(spriteMatrix_, 1, GL_FALSE, &ortho[0][0]);
  for (UI::Canvas* canvas : canvases_) {
    if (!canvas->isScreenSpace()) continue;
    canvas->Refresh();
    DrawUiTree(*canvas->gameObject(), true);
  }
  FlushSprites();
}

// Draws an object and then its children, so children appear on top. An inactive object ends its
// whole branch; one without a RectTransform draws nothing but its children are still visited.
void SceneRenderer::DrawUiTree(const GameObject& object, bool screenSpace) {
  if (!object.activeInHierarchy()) return;
  if (const UI::RectTransform* rectTransform = object.GetComponent<UI::RectTransform>()) {
    // Screen space: pixels as they are; world space: the element's own rectangle, moved into
    // the world by its transform.
    const Rect rect = screenSpace ? rectTransform->screenRect() : rectTransform->rect();
    const Matrix4x4 toWorld = screenSpace ? Matrix4x4(1.0f) : rectTransform->transform()->localToWorldMatrix();
    const UI::Button* button = object.GetComponent<UI::Button>();
    // A button component that is itself disabled does not dim its image.
    const bool dimmed = button && button->enabled() && !button->interactable;
    const UI::Image* image = object.GetComponent<UI::Image>();
    if (image && image->enabled()) {
      const Color color = dimmed ? image->color * kDisabledTint : image->color;
      AddQuads(ImageTriangles(rect, FillShape::Of(*image)), toWorld, color, TextureFor(image->sprite));
    } else if (button && button->enabled()) {
      AddQuads(ImageTriangles(rect, {}), toWorld, dimmed ? kButtonColor * kDisabledTint : kButtonColor, white_.get());
    }
    const UI::Text* text = object.GetComponent<UI::Text>();
    if (text && text->enabled() && !text->text.empty()) {
      const Rect local = rectTransform->rect();
      // Pixels per canvas unit, so that glyphs are rasterised at their size on the screen.
      const float scale = screenSpace && local.height > 0.0f ? rect.height / local.height : 1.0f;
      // At least 1 pixel, which also keeps the division below from dividing by zero.
      const int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * scale)));
      Font& font = FontFor(text->font);
      // Canvas units per rasterised pixel: 1 on the screen; world canvases size glyphs in units.
      const float unitsPerPixel = screenSpace ? 1.0f : static_cast<float>(text->fontSize) / static_cast<float>(pixelSize);
      std::vector<UiVertex> glyphs;
      const std::vector<GlyphQuad> quads = font.Layout(text->text, rect, text->alignment, pixelSize, unitsPerPixel);
      // Fetched after the layout, so that a change the layout makes to the atlas reaches the
      // texture before the glyphs are drawn.
      const GLuint atlas = FontTexture(font);
      for (const GlyphQuad& q : quads) {
        const Vector2 a = q.rect.min();
        const Vector2 c = q.rect.max();
        const UiVertex v0{a, q.uvMin}, v1{{c.x, a.y}, {q.uvMax.x, q.uvMin.y}}, v2{c, q.uvMax}, v3{{a.x, c.y}, {q.uvMin.x, q.uvMax.y}};
        // Two triangles per glyph that share the diagonal from v0 to v2.
        glyphs.insert(glyphs.end(), {v0, v1, v2, v0, v2, v3});
      }
      AddQuads(glyphs, toWorld, text->color, atlas);
    }
  }
  for (const Transform* child : object.transform()->children()) DrawUiTree(*child->gameObject(), screenSpace);
}

// Moves the vertices into place on the CPU and adds them to the batch. Waiting vertices are drawn
// first when the texture changes, which keeps the drawing order: white, atlas, white takes three
// draws.
void SceneRenderer::AddQuads(const std::vector<UiVertex>& triangles, const Matrix4x4& toWorld, const Color& color, GLuint texture) {
  if (triangles.empty()) return;
  if (texture != spriteBatchTexture_) {
    // Must precede the assignment, since FlushSprites binds whatever spriteBatchTexture_ holds.
    FlushSprites();
    spriteBatchTexture_ = texture;
  }
  for (const UiVertex& v : triangles) {
    const Vector4 p = toWorld * Vector4(v.position, 0.0f, 1.0f);
    sprites_.push_back({Vector3(p), v.uv, color});
  }
}

// Draws the waiting vertices and empties the batch. The caller must have the sprite program, its
// matrix and the blend and depth state set; an empty batch changes nothing.
void SceneRenderer::FlushSprites() {
  if (sprites_.empty()) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, spriteBatchTexture_ ? spriteBatchTexture_ : white_.get());
  glUniform1i(spriteTexture_, 0);
  glBindVertexArray(spriteVao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites_.size() * sizeof(SpriteVertex)), sprites_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprites_.size()));
  ++stats_.drawCalls;
  glBindVertexArray(0);
  sprites_.clear();
}

// A render texture wins over a registered one of the same name. An empty or unknown name gives
// white, so the element shows as a plain area in its colour.
GLuint SceneRenderer::TextureFor(const std::string& sprite) {
  if (sprite.empty()) return white_.get();
  if (auto it = renderTextures_.find(sprite); it != renderTextures_.end()) return it->second.color.get();
  if (auto it = namedTextures_.find(sprite); it != namedTextures_.end()) return it->second.texture.get();
  return white_.get();
}

Font& SceneRenderer::FontFor(const std::string& name) {
  // By name first: finding the file looks at the disk, which is not for every label every frame.
  if (auto known = fontsByName_.find(name); known != fontsByName_.end()) return *known->second;
  const std::string file = FindFontFile(name);
  auto it = fonts_.find(file);
  // Fonts are owned by file, so two names that lead to the same file share one Font and one atlas.
  if (it == fonts_.end()) it = fonts_.emplace(file, std::make_unique<Font>(file)).first;
  // The plain pointer stays good when the map grows, because the Font lives behind a unique_ptr
  // and does not move.
  fontsByName_.emplace(name, it->second.get());
  return *it->second;
}

GLuint SceneRenderer::FontTexture(Font& font) {
  FontTextureEntry& entry = fontTextures_[&font];
  // Created without pixels; the upload below fills it.
  if (!entry.texture) entry.texture = Gl::MakeRgbaTexture(Font::kAtlasSize, Font::kAtlasSize, nullptr);
  // The whole atlas is sent again, but only when the font's version differs from the one last
  // uploaded.
  if (entry.version != font.version()) {
    glBindTexture(GL_TEXTURE_2D, entry.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RGBA, GL_UNSIGNED_BYTE, font.atlas().data());
    entry.version = font.version();
  }
  return entry.texture.get();
}

// Copies the frame back to memory and leaves it bound as the read framebuffer. GL delivers the
// bottom row first, and the pixels are passed on in that order.
Texture2D SceneRenderer::ReadPixels() const {
  Texture2D image(frame_.width, frame_.height);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frame_.width) * static_cast<std::size_t>(frame_.height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.framebuffer.get());
  // Rows are written without padding, as the tightly sized byte vector requires.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, frame_.width, frame_.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  std::vector<Color32> pixels(bytes.size() / 4);
  // Four bytes make a pixel: pixel 2 comes from bytes 8 to 11.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
  image.SetPixels32(std::move(pixels));
  return image;
}

}  // namespace Engine::Render
