// Fuzz target over the names the cache derives from outside text: the first line of the input
// is a URL (its temporary-file name and its path in the resources folder), the rest a meta
// file's text. Whatever the input, a derived path is one plain name inside its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "kit/assets/AssetMetadata.h"
#include "kit/assets/AssetsUtility.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsPlainName(std::string_view name) {
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos && (name.empty() || name.front() != '.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Tamrel::Assets::AssetMetadata;
  using Tamrel::Assets::AssetsUtility;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view url = input.substr(0, newline);
  const std::string_view meta = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const std::string name = AssetsUtility::NameFromUrl(url);
  Require(name.size() <= AssetsUtility::MaxNameLength);
  Require(IsPlainName(name));

  const std::string inCache = AssetsUtility::GetFilePathInCache(url);
  const auto normal = std::filesystem::path(inCache).lexically_normal();
  Require(!normal.empty() && *normal.begin() == AssetsUtility::ResourcesRelativePath);
  for (const auto& segment : normal) Require(segment != ".." && !segment.has_root_directory());

  if (const auto metadata = AssetMetadata::FromJson(meta)) {
    Require(AssetMetadata::IsSafeExtension(metadata->fileExtension));
    // The data file of a temporary URL: base name plus the recorded extension, still one name.
    Require(IsPlainName(name + "_1" + metadata->fileExtension));
    Require(AssetMetadata::FromJson(metadata->ToJson()) == metadata);
  }
  return 0;
}
