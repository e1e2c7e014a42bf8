// A font as the kit's text checks see it: a name and the set of characters it can draw, read
// from the font file's character map once, when it is loaded. Immutable, so shared freely.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Tamrel::Utility {

class Font {
 public:
  // The font in a TrueType/OpenType file; null when the file is missing or not a font.
  static std::shared_ptr<const Font> FromFile(const std::string& path);
  // A font that draws exactly the given characters (bitmap fonts, tests).
  static std::shared_ptr<const Font> FromCharacters(std::string name, std::vector<char32_t> characters);

  const std::string& Name() const { return name_; }
  bool HasCharacter(char32_t character) const;

  Font(std::string name, std::vector<char32_t> sortedCharacters)
      : name_(std::move(name)), characters_(std::move(sortedCharacters)) {}

 private:
  std::string name_;
  std::vector<char32_t> characters_;  // sorted, unique
};

}  // namespace Tamrel::Utility
