// Font fallback for texts with characters a font cannot draw.
#include "kit/core/utility/FontUtility.h"

#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <mutex>
#include <string>

#include "kit/core/logger/Log.h"
#include "kit/core/services/ComponentHostService.h"

namespace Tamrel::Utility {
namespace {

// Class-level: the fallback font shared by every caller.
struct DefaultFontState {
  std::mutex mutex;
  std::shared_ptr<const Font> font;
};

// Built on the first call, which C++ makes thread-safe, so it does not depend on the order of
// static initialisation.
DefaultFontState& State() {
  static DefaultFontState state;
  return state;
}

std::string PackagedFontPath() { return Engine::Application::DataPath() + "/Fonts/DejaVuSans.ttf"; }

std::string Utf8Of(char32_t unit) {
  std::string out;
  icu::UnicodeString(static_cast<UChar32>(unit)).toUTF8String(out);
  return out;
}

}  // namespace

std::shared_ptr<const Font> FontUtility::DefaultFont() {
  DefaultFontState& state = State();
  // Held during the load as well, so threads that arrive together load the file once.
  const std::lock_guard lock(state.mutex);
  if (!state.font) {
    std::string path;
    try {
      path = PackagedFontPath();
    } catch (const std::exception& error) {
      Log::Error(std::string("Default font is unavailable: ") + error.what());
      return nullptr;
    }
    // A failed load leaves the font null, so the next call tries, and logs, again.
    state.font = Font::FromFile(path);
    if (!state.font) Log::Error("Default font could not be loaded from " + path);
  }
  return state.font;
}

void FontUtility::SetDefaultFont(std::shared_ptr<const Font> font) {
  DefaultFontState& state = State();
  const std::lock_guard lock(state.mutex);
  // Setting null makes the next DefaultFont() load the packaged font; fonts handed out earlier
  // live on through their own shared_ptr.
  state.font = std::move(font);
}

bool FontUtility::FontHasCharacter(const Font* font, char32_t character) {
  switch (character) {
    // Answered before the font is looked at, so these pass even with a null font.
    case U'\t': case U'\n': case U'\r': case U'\u007F': case U'\u00A0': case U'\u2019': return true;
    default: return font != nullptr && font->HasCharacter(character);
  }
}

std::shared_ptr<const Font> FontUtility::ValidateText(const std::shared_ptr<const Font>& sourceFont, std::string_view text) {
  const icu::UnicodeString units =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (int32_t i = 0; i < units.length(); ++i) {
    const char16_t unit = units.charAt(i);
    // Characters above U+FFFF are stored as two surrogates, so U+1F600, for example, does not
    // cause a fallback.
    if (U16_IS_SURROGATE(unit)) continue;
    if (!FontHasCharacter(sourceFont.get(), unit)) {
      Log::WarningFormat("Unsupported character {0} ({1}) in text \"{2}\"", Utf8Of(unit), static_cast<int>(unit), text);
      // Stops at the first missing character, so a call logs at most one such warning. The
      // fallback is not checked against the text and may be null.
      return DefaultFont();
    }
  }
  return sourceFont;
}

}  // namespace Tamrel::Utility
