// Category paths of call sites: the folder-to-namespace rule and the category test.
#include "kit/core/logger/CallSite.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "kit/core/logger/CategoryNamespaces.h"

namespace Tamrel::FilteredLogger {
namespace {

// Cuts an absolute path at its first top-level project folder ("/src/x/kit/a.cpp" -> "kit/a.cpp").
std::string_view ProjectRelative(std::string_view file) {
  // Relative paths pass unchanged. In an absolute path index 0 is the slash, so a folder name is
  // found at 1 or later and file[at - 1] below stays in range.
  if (!file.starts_with('/')) return file;
  std::size_t best = std::string_view::npos;
  for (std::string_view top : ProjectTopFolders) {
    // Looks for the name as a whole folder: in "/src/toolkit/kit/a.cpp" the hit inside "toolkit"
    // is rejected and the search moves on to "/kit/".
    for (std::size_t at = file.find(top); at != std::string_view::npos; at = file.find(top, at + 1)) {
      const std::size_t end = at + top.size();
      if (file[at - 1] == '/' && end < file.size() && file[end] == '/') {
        // The leftmost folder wins whatever its place in ProjectTopFolders: "/src/game/kit/a.cpp"
        // gives "game/kit/a.cpp".
        if (at < best) best = at;
        break;
      }
    }
  }
  return best == std::string_view::npos ? file : file.substr(best);
}

std::string_view NamespaceOf(std::string_view folder) {
  for (const auto& entry : CategoryNamespaces) {
    // The slash test keeps "kit/adsense" out of the "kit/ads" entry, while "kit/core/net" falls
    // through to "kit/core".
    if (folder.starts_with(entry.folder) &&
        (folder.size() == entry.folder.size() || folder[entry.folder.size()] == '/'))
      return entry.nameSpace;
  }
  return {};
}

// A few resolved sites per thread: the same call sites log again and again.
struct ResolvedSite {
  const char* file = nullptr;
  const char* function = nullptr;
  CallSite::Path path;
};

// The cache is keyed on the two pointers, not on the text, and the stored views point into the
// caller's strings, so both strings must stay alive and unchanged. Sites that share a slot just
// replace each other.
CallSite::Path ResolveCached(const char* file, const char* function) {
  thread_local std::array<ResolvedSite, 16> cache{};
  const auto key = reinterpret_cast<std::uintptr_t>(file) ^ (reinterpret_cast<std::uintptr_t>(function) >> 3);
  ResolvedSite& slot = cache[(key >> 4) % cache.size()];
  if (slot.file != file || slot.function != function) {
    slot = ResolvedSite{file, function, CallSite::PathOf(file, function)};
  }
  return slot.path;
}

}  // namespace

CallSite::Path CallSite::PathOf(std::string_view file, std::string_view function) {
  const std::string_view relative = ProjectRelative(file);
  const std::size_t slash = relative.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
  // The type ends at the first dot, so "Enemy.test.cpp" gives "Enemy".
  return Path{NamespaceOf(folder), name.substr(0, name.find('.')), function};
}

CallSite::Path CallSite::Resolve() const {
  if (isExplicit_) return explicit_;
  if (file_ == nullptr) return {};
  return ResolveCached(file_, function_ ? function_ : "");
}

bool CallSite::HasCategory(std::string_view category) const { return HasPath() && HasCategory(Resolve(), category); }

bool CallSite::HasCategory(const Path& path, std::string_view category) {
  if (category.empty() || path.type.empty()) return false;
  const std::string_view ns = path.nameSpace;
  if (ns.empty()) return category == path.type;
  // With the namespace "Tamrel.Utility", "Tamrel" passes because a dot follows it there, and "Tam"
  // does not.
  if (category.size() <= ns.size())
    return ns.starts_with(category) && (category.size() == ns.size() || ns[category.size()] == '.');
  if (!category.starts_with(ns) || category[ns.size()] != '.') return false;
  const std::string_view rest = category.substr(ns.size() + 1);
  if (rest == path.type) return true;
  // Length, start, dot and end together cover every character of "Type.Method" without building a
  // string.
  return !path.method.empty() && rest.size() == path.type.size() + 1 + path.method.size() &&
         rest.starts_with(path.type) && rest[path.type.size()] == '.' && rest.ends_with(path.method);
}

std::vector<std::string> CallSite::Categories() const {
  std::vector<std::string> result;
  if (!HasPath()) return result;
  const Path path = Resolve();
  if (path.type.empty()) return result;
  if (path.nameSpace.empty()) {
    result.emplace_back(path.type);
    return result;
  }
  std::string full(path.nameSpace);
  full.append(".").append(path.type);
  if (!path.method.empty()) full.append(".").append(path.method);
  // Each dot ends one shorter prefix; the whole path has no dot after it and is added separately.
  for (std::size_t dot = full.find('.'); dot != std::string::npos; dot = full.find('.', dot + 1))
    result.push_back(full.substr(0, dot));
  result.push_back(full);
  return result;
}

}  // namespace Tamrel::FilteredLogger
