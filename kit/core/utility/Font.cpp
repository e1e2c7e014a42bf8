// Fonts' character maps, read with FreeType.
#include "kit/core/utility/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace Tamrel::Utility {
namespace {

// Reads a font file's Unicode character map through FreeType into a list of code points, then
// closes FreeType, so later lookups need neither the file nor the library. FromFile collects the
// codes and FromCharacters sorts them and drops duplicates, an order that the binary search in
// HasCharacter depends on.
struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

}  // namespace

std::shared_ptr<const Font> Font::FromFile(const std::string& path) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return nullptr;
  // Declared before face and so destroyed after it; closing the library first would free the face
  // under its own closer.
  const std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), path.c_str(), 0, &rawFace) != 0) return nullptr;
  const std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
  if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) return nullptr;

  std::vector<char32_t> characters;
  FT_UInt glyph = 0;
  // The end of the map is told by glyph becoming 0, not by the returned code.
  for (FT_ULong code = FT_Get_First_Char(face.get(), &glyph); glyph != 0; code = FT_Get_Next_Char(face.get(), code, &glyph))
    characters.push_back(static_cast<char32_t>(code));
  std::string name = face->family_name ? face->family_name : path;
  return FromCharacters(std::move(name), std::move(characters));
}

std::shared_ptr<const Font> Font::FromCharacters(std::string name, std::vector<char32_t> characters) {
  std::sort(characters.begin(), characters.end());
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  return std::make_shared<const Font>(std::move(name), std::move(characters));
}

bool Font::HasCharacter(char32_t character) const {
  return std::binary_search(characters_.begin(), characters_.end(), character);
}

}  // namespace Tamrel::Utility
