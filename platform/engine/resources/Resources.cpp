// Packaged text resources: path checks, extension lookup and reading.
#include "engine/resources/Resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "engine/log/Debug.h"
#include "engine/runtime/Application.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Turns a resource path into a loaded text asset, or null. LoadFrom first checks the path as plain
// text, then tries the known extensions in order, then resolves symlinks and checks the real
// location against the real root, and only then reads. Each stage relies on the one before it, so
// the order matters. Refusals and failed reads are logged, while a resource that does not exist
// gives null silently.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The path as it may be shown in one log line.
std::string Printable(std::string_view path) {
  std::string shown(path);
  // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from counting as negative and being
  // replaced.
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, '?');
  return shown;
}

// Why `path` may not be used, or nothing when it may.
std::optional<std::string_view> Refusal(std::string_view path) {
  if (path.empty()) return "the path is empty";
  if (path.find('\0') != std::string_view::npos) return "the path contains a NUL character";
  if (path.front() == '/') return "the path is absolute";
  std::size_t start = 0;
  while (start <= path.size()) {
    // Without a further slash, find gives npos and min turns it into the path's length, so the
    // last part is checked too. Whole parts are compared: "a/../b" is refused, "a..b" is not.
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return "the path contains '..'";
    start = end + 1;
  }
  return std::nullopt;
}

bool IsInside(const fs::path& folder, const fs::path& file) {
  // Compares whole path components, so /data/res does not count as holding /data/resources/x. The
  // folder itself is not inside itself: at least one component must be left over.
  const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return folderEnd == folder.end() && fileAt != file.end();
}

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal here; only a real read error discards the contents.
  if (in.bad()) return std::nullopt;
  return contents;
}

}  // namespace

TextAsset::TextAsset(std::string name, std::string contents) : name_(std::move(name)), raw_(std::move(contents)) {
  const std::string_view raw = raw_;
  text_ = raw.starts_with(kByteOrderMark) ? raw.substr(kByteOrderMark.size()) : raw;
}

std::span<const std::uint8_t> TextAsset::bytes() const {
  return {reinterpret_cast<const std::uint8_t*>(raw_.data()), raw_.size()};
}

std::shared_ptr<const TextAsset> Resources::Load(std::string_view path) {
  return LoadFrom(fs::path(Application::dataPath()) / "Resources", path);
}

std::shared_ptr<const TextAsset> Resources::LoadFrom(const fs::path& root, std::string_view path) {
  if (const auto refusal = Refusal(path)) {
    Debug::LogWarning("Resources: refusing '" + Printable(path) + "': " + std::string(*refusal));
    return nullptr;
  }

  std::error_code error;
  fs::path found;
  for (const std::string_view extension : kExtensions) {
    // The extension is appended, not swapped in, so a dot in the name survives: "v1.2" becomes
    // "v1.2.txt".
    fs::path candidate = root / (std::string(path) + std::string(extension));
    // The error_code overload reports a missing file as false instead of throwing, and the loop
    // goes on to the next extension.
    if (fs::is_regular_file(candidate, error)) {
      found = std::move(candidate);
      break;
    }
  }
  if (found.empty()) return nullptr;

  // Symlinks may point anywhere; the file actually read must lie inside the root.
  const fs::path realRoot = fs::weakly_canonical(root, error);
  if (error) return nullptr;
  const fs::path realFile = fs::weakly_canonical(found, error);
  if (error) return nullptr;
  if (!IsInside(realRoot, realFile)) {
    Debug::LogWarning("Resources: refusing '" + Printable(path) + "': it resolves outside the resources folder");
    return nullptr;
  }

  // Reads the resolved path, the one that was just checked, not the candidate it came from.
  auto contents = ReadFile(realFile);
  if (!contents) {
    Debug::LogWarning("Resources: could not read '" + Printable(path) + "'");
    return nullptr;
  }
  const std::size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  return std::make_shared<const TextAsset>(std::move(name), std::move(*contents));
}

}  // namespace Engine
