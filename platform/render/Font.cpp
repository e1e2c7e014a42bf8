// Font files by name, the FreeType glyph atlas and label layout.
#include "render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/runtime/Application.h"
#include "render/Render.h"

namespace Engine::Render {

// Turns strings into textured quads for drawing. Layout decodes the text, splits it into lines and
// asks GlyphFor for each character; GlyphFor rasterises a character on its first use at a size,
// packs it into the shared atlas and caches it. The FreeType face holds one pixel size at a time,
// so MetricsFor and GlyphFor call SetSize before they touch it. Because Layout can add pixels, the
// atlas and its version have to be read after it, not before.
std::string FindFontFile(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(Application::dataPath()) / "Fonts";
  if (!name.empty()) {
    for (const char* ext : {".ttf", ".otf"}) {
      const auto candidate = folder / (name + ext);
      if (std::filesystem::exists(candidate)) return candidate.string();
    }
  }
  if (std::filesystem::exists(folder / "DejaVuSans.ttf")) return (folder / "DejaVuSans.ttf").string();
  throw RenderError("no font file; expected " + (folder / "DejaVuSans.ttf").string());
}

// The face goes before the library that created it. The null checks matter because the Font
// constructor can throw after only one of the two, or neither, was made.
struct Font::FreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeType() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

Font::Font(const std::string& file) : ft_(std::make_unique<FreeType>()), atlas_(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 0) {
  if (FT_Init_FreeType(&ft_->library) != 0) throw RenderError("text: FreeType does not start");
  if (FT_New_Face(ft_->library, file.c_str(), 0, &ft_->face) != 0) throw RenderError("text: cannot read the font " + file);
  // White is written once here; GlyphFor changes alpha alone, so an unused texel is transparent
  // white and filtering at a glyph's edge brings in no dark fringe.
  for (std::size_t i = 0; i < atlas_.size(); i += 4) atlas_[i] = atlas_[i + 1] = atlas_[i + 2] = 255;
}

// Defined here, where FreeType is a complete type, as the unique_ptr needs that to delete it.
Font::~Font() = default;

void Font::SetSize(int pixelSize) {
  if (currentSize_ == pixelSize) return;
  FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixelSize));
  currentSize_ = pixelSize;
}

Font::SizeMetrics Font::MetricsFor(int pixelSize) {
  if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
  SetSize(pixelSize);
  // FreeType gives these in 1/64 pixel, so an ascender of 832 becomes 13.0.
  const FT_Size_Metrics& m = ft_->face->size->metrics;
  const SizeMetrics metrics{static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.height) / 64.0f};
  metrics_[pixelSize] = metrics;
  return metrics;
}

// The returned reference survives later insertions, since std::map does not move its nodes. A
// character that fails to load is cached too, with no width and no advance, and is not tried
// again.
const Font::Glyph& Font::GlyphFor(char32_t code, int pixelSize) {
  const auto key = std::make_pair(pixelSize, code);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  SetSize(pixelSize);
  Glyph glyph;
  if (FT_Load_Char(ft_->face, code, FT_LOAD_RENDER) == 0) {
    const FT_GlyphSlot slot = ft_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int w = static_cast<int>(bitmap.width);
    const int h = static_cast<int>(bitmap.rows);
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Glyphs fill the atlas in rows with a one-pixel gap. With penX_ at 1000, a glyph 22 wide
    // still fits, while one 23 wide reaches 1024 and starts a new row above the tallest glyph of
    // this one.
    if (penX_ + w + 1 >= kAtlasSize) {
      penX_ = 1;
      penY_ += rowHeight_ + 1;
      rowHeight_ = 0;
    }
    // A glyph without pixels, such as a space, or one the atlas has no height left for keeps its
    // advance and a width of 0, so Layout leaves a gap for it.
    if (w > 0 && h > 0 && penY_ + h + 1 < kAtlasSize) {
      // The atlas is stored bottom row first; the bitmap comes top row first.
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
          // For h = 10 and penY_ = 1, bitmap row 0 lands in atlas row 10 and bitmap row 9 in atlas
          // row 1.
          const int ay = penY_ + (h - 1 - row);
          const std::size_t at = (static_cast<std::size_t>(ay) * kAtlasSize + static_cast<std::size_t>(penX_ + col)) * 4 + 3;
          atlas_[at] = bitmap.buffer[row * bitmap.pitch + col];
        }
      glyph.width = w;
      glyph.height = h;
      const float size = static_cast<float>(kAtlasSize);
      glyph.uvMin = {static_cast<float>(penX_) / size, static_cast<float>(penY_) / size};
      glyph.uvMax = {static_cast<float>(penX_ + w) / size, static_cast<float>(penY_ + h) / size};
      penX_ += w + 1;
      rowHeight_ = std::max(rowHeight_, h);
      ++version_;
    }
  }
  return glyphs_.emplace(key, glyph).first->second;
}

std::vector<GlyphQuad> Font::Layout(const std::string& text, const Rect& rect, UI::TextAnchor alignment, int pixelSize, float unitsPerPixel) {
  std::vector<GlyphQuad> quads;
  pixelSize = std::clamp(pixelSize, 1, 256);
  const SizeMetrics metrics = MetricsFor(pixelSize);
  // Starting with one line means that empty text still counts as a line; a trailing newline adds
  // an empty line to the block's height.
  std::vector<std::u32string> lines(1);
  for (char32_t c : DecodeUtf8(text)) {
    if (c == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  // The arithmetic relies on the enum's order: value 5 gives column 2 and row 1, which is middle
  // right.
  const int column = static_cast<int>(alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
  const float lineHeight = metrics.lineHeight * unitsPerPixel;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  // Y points up, so this is the block's upper edge. In a rectangle at y = 0 that is 100 high, a
  // block of 40 starts at 100, 70 or 40.
  const float top = row == 0 ? rect.y + rect.height : row == 1 ? rect.y + (rect.height + blockHeight) * 0.5f : rect.y + blockHeight;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float width = 0.0f;
    for (char32_t c : lines[i]) width += GlyphFor(c, pixelSize).advance * unitsPerPixel;
    float pen = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - width) * 0.5f : rect.x + rect.width - width;
    const float baseline = top - static_cast<float>(i) * lineHeight - metrics.ascender * unitsPerPixel;
    for (char32_t c : lines[i]) {
      const Glyph& g = GlyphFor(c, pixelSize);
      if (g.width > 0) {
        // Each quad snaps to whole pixels, but pen stays unrounded so that errors don't add up
        // along the line. With 0.5 units per pixel, pen 10.3 and left 1 give 21.6, rounded to 22,
        // which is 11.0 units.
        const Rect r{std::round(pen / unitsPerPixel + static_cast<float>(g.left)) * unitsPerPixel,
                     std::round(baseline / unitsPerPixel + static_cast<float>(g.top - g.height)) * unitsPerPixel,
                     static_cast<float>(g.width) * unitsPerPixel, static_cast<float>(g.height) * unitsPerPixel};
        quads.push_back({r, g.uvMin, g.uvMax});
      }
      pen += g.advance * unitsPerPixel;
    }
  }
  return quads;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // A stray continuation byte, or a sequence that the end of the text cuts off, costs one
    // replacement character and one byte.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t code = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      code = (code << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
      // possible start.
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace Engine::Render
