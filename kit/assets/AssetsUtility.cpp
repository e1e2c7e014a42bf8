// Cache paths of resources and URLs, and the stable text hash.
#include "kit/assets/AssetsUtility.h"

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <limits>

#include "kit/assets/Cache.h"
#include "kit/core/Exceptions.h"

namespace Tamrel::Assets {
namespace {

// UTF-8 to UTF-16 code units; malformed bytes count as U+FFFD each.
template <class F>
void ForEachUtf16Unit(std::string_view text, F&& emit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x82 matches no pattern and gets 0, which marks it malformed.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    char32_t code = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
    // This bounds check has to come before the loop, which reads text[i + k] without checking
    // again.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      emit(char16_t{0xFFFD});
      // Stepping one byte, not the announced length, lets decoding pick up at the next valid
      // character. A text ending in E2 82 therefore yields two U+FFFD units.
      ++i;
      continue;
    }
    i += length;
    // Code points above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
    // D83D and DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (code >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(code));
    }
  }
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Units at even positions feed h1 and those at odd positions h2; unsigned arithmetic makes the
// overflow wrap in a defined way. For "a", h1 becomes 177573 ^ 97 = 177604 and h2 stays 5381. The
// result is part of temporary file names, so changing any constant would leave existing files
// unfound.
std::int32_t AssetsUtility::GetTextHash(std::string_view text) {
  std::uint32_t h1 = 5381;
  std::uint32_t h2 = 5381;
  bool even = true;
  ForEachUtf16Unit(text, [&](char16_t unit) {
    if (even) {
      h1 = (h1 * 33u) ^ unit;
    } else {
      h2 = (h2 * 33u) ^ unit;
    }
    even = !even;
  });
  return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

std::string AssetsUtility::SafeSegment(std::string_view segment) {
  std::string safe;
  for (const char c : segment) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    safe.push_back(allowed ? c : '_');
    // The limit counts bytes, and each byte of a non-ASCII character becomes its own '_', so a
    // two-byte letter turns into "__".
    if (safe.size() == MaxNameLength) break;
  }
  // Replacing the first dot is enough to defuse "..", which becomes "_.".
  if (!safe.empty() && safe.front() == '.') safe.front() = '_';
  return safe;
}

std::string AssetsUtility::NameFromUrl(std::string_view url) {
  // The query goes first, so that slashes and dots inside it can't be taken for the path's:
  // "cdn/a/logo.v2.png?s=1/2.5" gives "logo.v2".
  const std::string_view withoutQuery = url.substr(0, url.find_first_of("?#"));
  const auto slash = withoutQuery.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? withoutQuery : withoutQuery.substr(slash + 1);
  if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return SafeSegment(name);
}

std::string AssetsUtility::GetFilePathInCache(std::string_view relativePath) {
  std::string path(ResourcesRelativePath);
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = start;
    while (end < relativePath.size() && !IsSeparator(relativePath[end])) ++end;
    // Empty segments are dropped, which removes leading, doubled and trailing separators:
    // "/a//b\c" becomes "AssetBundles/a/b/c". An empty path gives "AssetBundles" itself.
    if (const std::string segment = SafeSegment(relativePath.substr(start, end - start)); !segment.empty()) {
      path += '/';
      path += segment;
    }
    start = end + 1;
  }
  return path;
}

std::string AssetsUtility::GetVariantCachePath(const Config::AssetsResource& resource, const Config::AssetsResourceVariant& variant) {
  // Without a variant identifier the file sits directly under the resource's name; resource "ui"
  // with variant "hd" goes to "AssetBundles/ui/hd".
  if (variant.identifier.empty()) return GetFilePathInCache(resource.identifier);
  return GetFilePathInCache(resource.identifier + "/" + variant.identifier);
}

std::string AssetsUtility::CombineUri(std::string_view baseUri, std::string_view relativeUri) {
  if (baseUri.empty()) throw ArgumentException("Server url cannot be empty.");
  while (!baseUri.empty() && baseUri.back() == '/') baseUri.remove_suffix(1);
  while (!relativeUri.empty() && relativeUri.front() == '/') relativeUri.remove_prefix(1);
  return std::string(baseUri) + "/" + std::string(relativeUri);
}

std::string AssetsUtility::GetTemporaryCachePathForUrl(std::string_view url, std::optional<AssetMetadata>& metadata) {
  const std::int32_t hash = GetTextHash(url);
  // The sign is dropped, so hashes 5 and -5 both end in "_5"; only the lowest 32-bit value keeps
  // its minus.
  const std::int64_t magnitude = hash == std::numeric_limits<std::int32_t>::min() ? hash : std::llabs(hash);
  const std::string base = fmt::format("{0}{1}{2}_{3}", TemporaryFilesRelativePath, '/', NameFromUrl(url), magnitude);
  metadata = Cache::LoadFileMeta(base + std::string(Cache::MetaExtension), Utility::TargetDirectory::PersistentDataPath);
  return metadata ? base + metadata->fileExtension : base;
}

}  // namespace Tamrel::Assets
