// Engine::AppendUtf8: one code point written as UTF-8; values that are no character (lone
// surrogates, beyond U+10FFFF) become the replacement character U+FFFD.
#pragma once

#include <string>

namespace Engine {

void AppendUtf8(std::string& out, char32_t code);

}  // namespace Engine
