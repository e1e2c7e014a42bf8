// Tamrel::Assets::AssetMetadata: what the cache records beside each file (version, MIME type,
// the extension the file was given), stored as a small JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tamrel::Assets {

struct AssetMetadata {
  std::uint32_t fileVersion = 0;
  std::string mimeType;
  std::string fileExtension;  // with its dot, or empty

  AssetMetadata() = default;
  AssetMetadata(std::uint32_t version, std::string mime, std::string extension)
      : fileVersion(version), mimeType(std::move(mime)), fileExtension(std::move(extension)) {}

  std::string ToJson() const;
  // None for text that is no such record. A meta file comes from disk and may have been
  // changed: an extension that is not a dot and a few letters or digits is refused, so a
  // recorded extension can never make a cache path leave its folder.
  static std::optional<AssetMetadata> FromJson(std::string_view text);
  // An empty text, or "." followed by 1 to 8 ASCII letters or digits.
  static bool IsSafeExtension(std::string_view extension);

  bool operator==(const AssetMetadata&) const = default;
};

}  // namespace Tamrel::Assets
