// The place a log call comes from and the category path ("Namespace.Type.Method") derived from it.
//
// Categories are fixed at compile time from the call site: every logging entry point takes a
// defaulted `CallSite site = CallSite::Here()`, which records the caller's __builtin_FILE() and
// __builtin_FUNCTION() (two constant pointers, nothing else is done on the call). The path is
// worked out only when a category filter needs it:
//   Type      = the calling file's name without folder and extension (files are named after
//               their class: kit/core/utility/ThreadUtility.cpp -> "ThreadUtility");
//   Namespace = the entry of CategoryNamespaces for the file's folder (may be none);
//   Method    = the unqualified function name the compiler reports.
// Limits: a call inside a lambda reports "operator()"; a call from a file holding several
// classes reports the file's name; a call from a header-only template reports its caller.
//
//   Log::Warning("late");                       // site captured at this line
//   CallSite::Explicit("Game", "Enemy", "Attack"); // a path given by hand (tools, tests)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tamrel::FilteredLogger {

class CallSite {
 public:
  struct Path {
    std::string_view nameSpace;  // empty: no namespace
    std::string_view type;
    std::string_view method;
  };

  static constexpr CallSite Here(const char* file = __builtin_FILE(),
                                 const char* function = __builtin_FUNCTION()) noexcept {
    return CallSite(file, function);
  }
  // A path given directly; parts must outlive the call site (literals, configuration).
  static constexpr CallSite Explicit(std::string_view nameSpace, std::string_view type,
                                     std::string_view method) noexcept {
    CallSite site(nullptr, nullptr);
    site.explicit_ = Path{nameSpace, type, method};
    site.isExplicit_ = true;
    return site;
  }
  // No known caller: the message has no categories.
  static constexpr CallSite None() noexcept { return CallSite(nullptr, nullptr); }

  // The recorded call site; null for explicit and empty sites.
  const char* File() const noexcept { return isExplicit_ ? nullptr : file_; }
  const char* Function() const noexcept { return function_; }
  bool HasPath() const noexcept { return isExplicit_ ? !explicit_.type.empty() : file_ != nullptr; }
  // The category path; cheap after the first call for a given file and function on a thread.
  Path Resolve() const;
  // True when `category` is one of this site's categories (see Categories).
  bool HasCategory(std::string_view category) const;
  // With a namespace: every dotted prefix of the path and the whole path
  // ("A.B.Type.Method" gives A, A.B, A.B.Type, A.B.Type.Method). Without one: the type alone.
  std::vector<std::string> Categories() const;

  // Pure form of the rules above, for a file path and a function name.
  static Path PathOf(std::string_view file, std::string_view function);
  static bool HasCategory(const Path& path, std::string_view category);

 private:
  constexpr CallSite(const char* file, const char* function) noexcept : file_(file), function_(function) {}

  const char* file_;
  const char* function_;
  Path explicit_{};
  bool isExplicit_ = false;
};

}  // namespace Tamrel::FilteredLogger
