// Text rasterised with FreeType into a glyph atlas (white RGBA with coverage in alpha), and
// the layout of a label in a rectangle. No GL here: the renderer uploads the atlas when dirty.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Text.h"

namespace Engine::Render {

// A quad of one glyph: its rectangle in layout space (y up) and its atlas coordinates.
struct GlyphQuad {
  Rect rect;
  Vector2 uvMin;
  Vector2 uvMax;
};

// The file of a font name: <name>.ttf or .otf under Fonts/ in the data folder, else DejaVu
// Sans from there. Throws RenderError when there is none.
std::string FindFontFile(const std::string& name);

// One font file at every size asked for, sharing one atlas.
class Font {
 public:
  static constexpr int kAtlasSize = 1024;

  // Throws RenderError when the file cannot be read as a font.
  explicit Font(const std::string& file);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Quads of `text` (UTF-8, lines split at '\n') laid out in `rect` with the alignment, the
  // glyphs being `pixelSize` high in layout units of `unitsPerPixel` (1 for screen pixels).
  std::vector<GlyphQuad> Layout(const std::string& text, const Rect& rect, UI::TextAnchor alignment, int pixelSize, float unitsPerPixel = 1.0f);

  // The atlas, bottom row first, RGBA; `version` grows whenever glyphs are added.
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }
  int version() const { return version_; }

 private:
  struct Glyph {
    Vector2 uvMin{0.0f};
    Vector2 uvMax{0.0f};
    int width = 0;
    int height = 0;
    int left = 0;  // bearing from the pen
    int top = 0;   // bearing above the baseline
    float advance = 0.0f;
  };
  struct SizeMetrics {
    float ascender = 0.0f;
    float lineHeight = 0.0f;
  };
  const Glyph& GlyphFor(char32_t code, int pixelSize);
  SizeMetrics MetricsFor(int pixelSize);
  void SetSize(int pixelSize);

  struct FreeType;
  std::unique_ptr<FreeType> ft_;
  std::map<std::pair<int, char32_t>, Glyph> glyphs_;
  std::map<int, SizeMetrics> metrics_;
  std::vector<std::uint8_t> atlas_;
  int penX_ = 1;
  int penY_ = 1;
  int rowHeight_ = 0;
  int version_ = 0;
  int currentSize_ = 0;
};

// Decodes UTF-8; malformed bytes read as U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace Engine::Render
