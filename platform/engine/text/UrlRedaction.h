// Engine::RedactUrl: the form of a URL that may be written to a log. Query strings, fragments
// and user credentials often carry tokens, so only scheme, host (with port) and path stay.
//
//   RedactUrl("https://user:pw@cdn.example:8443/a/b.png?token=SECRET#x") == "https://cdn.example:8443/a/b.png"
//
// Control characters are percent-encoded, so that a URL cannot start a new log line.
#pragma once

#include <string>
#include <string_view>

namespace Engine {

std::string RedactUrl(std::string_view url);

}  // namespace Engine
