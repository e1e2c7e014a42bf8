// Checks for names that come from outside and end up in paths or URLs: app identifiers and
// relative file paths below a served folder.
#pragma once

#include <string>
#include <string_view>

namespace Backend {

// Letters, digits, '.', '_' and '-', at most 200 characters, not only dots.
bool IsValidAppId(std::string_view id);

// A relative path of '/'-separated segments, none empty or starting with '.', without
// backslashes or control characters: it can only name something below the folder it is joined to
// (symbolic links aside, which the content server checks separately).
bool IsSafeRelativePath(std::string_view path);

// Percent-encodes everything but unreserved characters and '/'.
std::string EncodePath(std::string_view path);

}  // namespace Backend
