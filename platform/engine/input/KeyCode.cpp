// Key names.
#include "engine/input/KeyCode.h"

#include <array>
#include <string>

namespace Engine {
namespace {

// Turns key codes into names and back through one table built on first use. KeyCodeName indexes it
// by the enum's value, and KeyCodeFromName searches it through KeyCodeName, so both directions
// agree. The names below must stay in the enum's order from UpArrow on.
constexpr std::array<std::string_view, 13> kNamedKeys = {"UpArrow",   "DownArrow", "LeftArrow",   "RightArrow", "Space",
                                                         "Escape",    "Return",    "Backspace",   "Tab",        "LeftShift",
                                                         "RightShift", "LeftControl", "RightControl"};

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
  static const std::array<std::string, kKeyCodeCount> names = [] {
    std::array<std::string, kKeyCodeCount> out{};
    out[0] = "None";
    for (int i = 0; i < 26; ++i) out[static_cast<std::size_t>(static_cast<int>(KeyCode::A) + i)] = std::string(1, static_cast<char>('A' + i));
    for (int i = 0; i < 10; ++i) out[static_cast<std::size_t>(static_cast<int>(KeyCode::Alpha0) + i)] = "Alpha" + std::to_string(i);
    // UpArrow is 37, so "Space", at place 4 of the list, lands in slot 41.
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i) out[static_cast<std::size_t>(KeyCode::UpArrow) + i] = std::string(kNamedKeys[i]);
    return out;
  }();
  const int index = static_cast<int>(key);
  return index >= 0 && index < kKeyCodeCount ? std::string_view(names[static_cast<std::size_t>(index)]) : "None";
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  // Starts at 1, so "None" yields no key, just like an unknown name.
  for (int i = 1; i < kKeyCodeCount; ++i)
    if (KeyCodeName(static_cast<KeyCode>(i)) == name) return static_cast<KeyCode>(i);
  return std::nullopt;
}

}  // namespace Engine
