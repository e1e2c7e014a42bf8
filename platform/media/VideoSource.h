// Where a video comes from: the player's URL turned into a local file, refusing every other
// scheme so that a URL from outside can never reach a network or a decoder's own protocols.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "media/MediaResult.h"

namespace Engine::Media {

// A plain path (absolute or relative to the working folder) or a file URL ("file:///a/b.mp4",
// "file://localhost/a/b.mp4", percent escapes decoded). Anything else gives an error text.
LoadResult<std::filesystem::path> ResolveVideoUrl(std::string_view url);

}  // namespace Engine::Media
