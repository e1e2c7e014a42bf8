// The GL copy of a texture's pixels: made and refreshed on the main thread, and only while a
// window's GL context is current there. Headless runs never touch GL.
#pragma once

#include <cstdint>

namespace Engine::Media {

class GpuTexture {
 public:
  GpuTexture() = default;
  ~GpuTexture();
  GpuTexture(GpuTexture&& other) noexcept;
  GpuTexture& operator=(GpuTexture&& other) noexcept;
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;

  // Uploads `rgba` (width x height, top row first) when `version` differs from the uploaded
  // one. Returns the GL texture name, or 0 off the main thread or without a window context.
  unsigned Sync(int width, int height, const std::uint8_t* rgba, std::uint64_t version);
  unsigned id() const { return id_; }
  // How many uploads were made (tests and benchmarks read it).
  std::uint64_t uploads() const { return uploads_; }

  // True on the main thread while a window's GL context is current.
  static bool ContextAvailable();

 private:
  void Release();

  unsigned id_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t version_ = 0;
  bool uploaded_ = false;
  std::uint64_t uploads_ = 0;
};

}  // namespace Engine::Media
