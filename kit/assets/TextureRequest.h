// Tamrel::Assets::TextureRequest: a load of a texture, with its load arguments, the loaded
// texture and the Finished and ProgressUpdated events (subscribing is safe from any thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/async/Event.h"
#include "kit/assets/AssetRequest.h"
#include "media/Texture.h"

namespace Tamrel::Assets {

class ITextureLoadArgs {
 public:
  virtual ~ITextureLoadArgs() = default;
  virtual std::int32_t Format() const = 0;
  virtual std::int32_t MipCount() const = 0;
  virtual bool Linear() const = 0;
};

class TextureLoadArgs final : public ITextureLoadArgs {
 public:
  static constexpr std::int32_t DefaultFormat = 72;      // the engine's RG32 format number
  static constexpr std::int32_t GenerateAllMips = -1;    // the engine's "all mip levels"

  TextureLoadArgs() = default;
  explicit TextureLoadArgs(std::int32_t format) : format_(format) {}
  TextureLoadArgs(std::int32_t format, std::int32_t mipCount, bool linear) : format_(format), mipCount_(mipCount), linear_(linear) {}

  std::int32_t Format() const override { return format_; }
  std::int32_t MipCount() const override { return mipCount_; }
  bool Linear() const override { return linear_; }

  // The engine's name of a texture format number ("RGBA32"), or the number as text.
  static std::string FormatName(std::int32_t format);
  // Whether this platform keeps textures in that format; others are decompressed to RGBA32.
  static bool IsFormatSupported(std::int32_t format);

 private:
  std::int32_t format_ = DefaultFormat;
  std::int32_t mipCount_ = GenerateAllMips;
  bool linear_ = false;
};

class ITextureRequest : public virtual IAssetRequest {
 public:
  virtual std::shared_ptr<::Engine::Media::Texture> LoadedTexture() const = 0;
};

class TextureRequest final : public AssetRequest, public ITextureRequest {
 public:
  static constexpr std::string_view FullName = "Tamrel.Assets.TextureRequest";

  TextureRequest() = default;
  explicit TextureRequest(std::shared_ptr<const ITextureLoadArgs> args) : textureLoadArgs_(std::move(args)) {}

  ::Engine::Event<TextureRequest&> Finished;
  ::Engine::Event<TextureRequest&> ProgressUpdated;

  std::shared_ptr<::Engine::Media::Texture> LoadedTexture() const override { return loadedTexture_; }
  void SetLoadedTexture(std::shared_ptr<::Engine::Media::Texture> texture) { loadedTexture_ = std::move(texture); }
  // None: the defaults of TextureLoadArgs.
  const std::shared_ptr<const ITextureLoadArgs>& LoadArgs() const { return textureLoadArgs_; }

  float Progress() const override { return progress_; }
  void SetProgress(float progress) override;
  void Finish(bool success) override;
  void CancelDownload() override;
  std::string_view FullTypeName() const override { return FullName; }

 private:
  std::shared_ptr<::Engine::Media::Texture> loadedTexture_;
  std::shared_ptr<const ITextureLoadArgs> textureLoadArgs_;
  float progress_ = 0.0f;
};

}  // namespace Tamrel::Assets
