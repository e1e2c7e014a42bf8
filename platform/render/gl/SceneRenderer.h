// The renderer proper: draws the engine's cameras (render-texture cameras first, then the
// screen's by depth), their mesh renderers instanced per mesh type, particles as billboards,
// world-space canvases, then the screen-space canvases, into an offscreen frame.
// Internal to platform/render; needs a current GL 3.3 core context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/rendering/MeshRenderer.h"
#include "engine/rendering/Texture.h"
#include "render/Font.h"
#include "render/Render.h"
#include "render/UiGeometry.h"
#include "render/gl/Gl.h"

namespace Engine {
class Camera;
class ParticleSystem;
class GameObject;
namespace UI {
class Canvas;
}
}  // namespace Engine

namespace Engine::Render {

class SceneRenderer {
 public:
  SceneRenderer(Runtime& runtime, const RenderOptions& options);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Moves the particles on by one frame; called every frame, drawn or not.
  void SimulateParticles(float deltaTime);
  // Draws the frame at this size into frame(), leaving it bound.
  void Draw(int width, int height);
  const Gl::RenderTarget& frame() const { return frame_; }
  FrameStats& stats() { return stats_; }
  Texture2D ReadPixels() const;
  void RegisterTexture(const std::string& name, std::shared_ptr<const Texture2D> texture);
  // Counts a draw call made by another layer (the immediate-mode overlay).
  void CountDrawCalls(int calls) { stats_.drawCalls += calls; }

 private:
  struct Mesh {
    Gl::VertexArray vao;
    Gl::Buffer vertices;
    Gl::Buffer indices;
    Gl::Buffer instances;
    GLsizei indexCount = 0;
    std::vector<float> instanceData;  // this frame's model matrices and colours
    GLsizei instanceCount = 0;
    float boundRadius = 0.0f;         // of a sphere about the mesh's origin holding every vertex
    bool mirrored = false;            // some instance this frame has a mirroring model matrix
    std::vector<Vector4> bounds;      // this frame's world bounding spheres (centre, radius)
    std::vector<float> visibleData;   // the instances one camera can see, nearest first
    std::vector<std::pair<float, std::uint32_t>> order;  // (view depth, instance) for sorting
  };
  struct SpriteVertex {
    Vector3 position;
    Vector2 uv;
    Vector4 color;
  };
  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    Color color;
  };
  struct Emitter {
    int seenPlays = 0;
    float owed = 0.0f;  // particles due but not yet emitted
    std::vector<Particle> particles;
    bool seen = false;
  };
  struct NamedTexture {
    std::shared_ptr<const Texture2D> source;
    Gl::Texture texture;
  };

  void CollectInstances();
  void DrawCamera(const Camera& camera, int width, int height, bool clearColor);
  void DrawMeshes(const Matrix4x4& viewProjection);
  void DrawParticles(const Camera& camera, const Matrix4x4& viewProjection);
  void DrawWorldCanvases(const Camera& camera, const Matrix4x4& viewProjection);
  void DrawScreenCanvases(int width, int height);
  void DrawUiTree(const GameObject& object, bool screenSpace);
  void AddQuads(const std::vector<UiVertex>& triangles, const Matrix4x4& toWorld, const Color& color, GLuint texture);
  void FlushSprites();
  GLuint TextureFor(const std::string& sprite);
  Font& FontFor(const std::string& name);
  GLuint FontTexture(Font& font);
  Gl::RenderTarget& RenderTexture(const std::string& name, int width, int height);

  Runtime& runtime_;
  RenderOptions options_;
  FrameStats stats_;
  Gl::RenderTarget frame_;
  Gl::Program meshProgram_;
  Gl::Program spriteProgram_;
  GLint meshViewProjection_ = -1, lightDirection_ = -1, lightColor_ = -1, ambient_ = -1;
  GLint spriteMatrix_ = -1, spriteTexture_ = -1;
  std::map<PrimitiveType, Mesh> meshes_;
  Gl::VertexArray spriteVao_;
  Gl::Buffer spriteBuffer_;
  std::vector<SpriteVertex> sprites_;
  GLuint spriteBatchTexture_ = 0;
  Gl::Texture white_;
  Gl::Texture particleDisc_;
  std::map<std::string, Gl::RenderTarget> renderTextures_;
  std::map<std::string, NamedTexture> namedTextures_;
  std::map<std::string, std::unique_ptr<Font>> fonts_;  // by file
  std::map<std::string, Font*> fontsByName_;
  struct FontTextureEntry {
    Gl::Texture texture;
    int version = -1;
  };
  std::map<const Font*, FontTextureEntry> fontTextures_;
  std::map<const ParticleSystem*, Emitter> emitters_;
  std::vector<UI::Canvas*> canvases_;  // this frame's root canvases, lowest order first
  std::uint32_t randomState_ = 0x9E3779B9u;
};

}  // namespace Engine::Render
