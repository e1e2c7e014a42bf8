// Tamrel::Assets::AssetsResourcesLoader: carries out the work of asset requests: downloads a
// file into the cache when needed and loads a file into a texture or an asset bundle.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/Routine.h"
#include "kit/assets/AssetsConfigNode.h"
#include "kit/assets/BundleRequest.h"
#include "kit/assets/HeldFiles.h"
#include "kit/assets/TextureRequest.h"
#include "kit/core/files/FileUtility.h"

namespace Tamrel::Assets {

class AssetsResourcesLoader {
 public:
  // Loads the file into the request: textures at once, bundles through a routine resumed once
  // per frame. Another kind of request raises ArgumentException.
  static void LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request, const std::string& relativePath,
                                   Utility::TargetDirectory targetDirectory, std::shared_ptr<HeldFiles> held = {});
  static void LoadTexture(const std::shared_ptr<TextureRequest>& request, const std::string& relativePath,
                          Utility::TargetDirectory targetDirectory);
  // Decodes the file at an absolute path; none when it can't be read or decoded.
  static std::shared_ptr<::Engine::Media::Texture> LoadTexture(const std::string& texturePath, const ITextureLoadArgs& args);
  static ::Engine::Routine LoadBundleFromFile(std::shared_ptr<BundleRequest> request, std::string relativePath,
                                              Utility::TargetDirectory targetDirectory, HeldFiles::Token hold = {});

  // Temporary form: downloads `url` to `relativeSavePath` in `version`, then loads it.
  static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request, const std::string& relativeSavePath,
                                                const std::string& url, std::uint32_t version, std::int32_t timeout,
                                                std::shared_ptr<HeldFiles> held = {});
  // Configured form: the variant's server file into its cache path; the request is the
  // variant's DownloadRequest until it ends. `variant` shares ownership with its node.
  static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request, const Config::AssetsServerConfig& serverConfig,
                                                const Config::AssetsResource& resource,
                                                const std::shared_ptr<Config::AssetsResourceVariant>& variant, std::int32_t timeout,
                                                std::shared_ptr<HeldFiles> held = {});

 private:
  // Decodes bytes read from `label` (a path, for messages); none for no bytes or no picture.
  static std::shared_ptr<::Engine::Media::Texture> DecodeTexture(std::optional<std::vector<std::uint8_t>> bytes, const std::string& label,
                                                                 const ITextureLoadArgs& args);
  static void DownloadAndLoad(const std::shared_ptr<AssetRequest>& request, const std::string& relativeSavePath, const std::string& url,
                              std::uint32_t version, std::int32_t timeout, std::shared_ptr<HeldFiles> held,
                              std::shared_ptr<Config::AssetsResourceVariant> variant);
};

}  // namespace Tamrel::Assets
