// Replacing a file as a whole: the new text goes to a temporary file beside it, which is then
// renamed over it, so readers see either the old file or the complete new one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ShatterAuthor {

// Writes `text` to `target`, keeping the permissions of a file already there. On failure the
// target is untouched, no temporary file is left and `error` says what went wrong.
bool ReplaceFile(const std::filesystem::path& target, std::string_view text, std::string& error);

}  // namespace ShatterAuthor
