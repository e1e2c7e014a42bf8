// Tamrel::Assets::AssetsUtility: where the cache keeps configured resources and URL-addressed
// temporary files, the server URL joining and the stable text hash that names temporary files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/assets/AssetMetadata.h"
#include "kit/assets/AssetsConfigNode.h"

namespace Tamrel::Assets {

class AssetsUtility {
 public:
  static constexpr std::string_view ResourcesRelativePath = "AssetBundles";
  static constexpr std::string_view TemporaryFilesRelativePath = "Temp";
  // Longest file-name part taken from a URL; the hash keeps shortened names apart.
  static constexpr std::size_t MaxNameLength = 64;

  // "AssetBundles/<path>" with leading '/' and '\' removed. Every segment of the path is made
  // safe (see SafeSegment), so configuration text can't point outside "AssetBundles".
  static std::string GetFilePathInCache(std::string_view relativePath);
  static std::string GetVariantCachePath(const Config::AssetsResource& resource, const Config::AssetsResourceVariant& variant);
  // Base without trailing '/', one '/', relative path without leading '/'. An empty base
  // raises ArgumentException "Server url cannot be empty.".
  static std::string CombineUri(std::string_view baseUri, std::string_view relativeUri);
  // "Temp/<name>_<hash>", plus the recorded extension when its meta file can be read.
  static std::string GetTemporaryCachePathForUrl(std::string_view url, std::optional<AssetMetadata>& metadata);

  // The two-accumulator string hash over the UTF-16 code units of `text` (UTF-8 in).
  static std::int32_t GetTextHash(std::string_view text);
  // The URL's last path segment up to its last '.', reduced to a safe file name.
  static std::string NameFromUrl(std::string_view url);
  // A path segment that can't name a parent, a root or a hidden file: characters other than
  // ASCII letters, digits, '-', '_' and '.' become '_', a leading '.' becomes '_', and it is cut
  // to MaxNameLength bytes. Empty stays empty.
  static std::string SafeSegment(std::string_view segment);
};

}  // namespace Tamrel::Assets
