// The one-line-per-cell text of grid listings, shared by the structure and its loader.
#pragma once

#include <charconv>
#include <string>

namespace Orvane::Shatter {

// "Pos: X: x Y: y Z: z >> " then "*NULL*", the piece's name, or "{Large} " and the name.
// Built in one buffer: listings have a line per cell, millions for the largest grids.
inline std::string CellListingLine(int x, int y, int z, const std::string* pieceName, bool large) {
  std::string line;
  line.reserve(48 + (pieceName ? pieceName->size() : 0));
  const auto number = [&line](int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
  };
  line += "Pos: X: ";
  number(x);
  line += " Y: ";
  number(y);
  line += " Z: ";
  number(z);
  line += " >> ";
  if (!pieceName) {
    line += "*NULL*";
  } else {
    if (large) line += "{Large} ";
    line += *pieceName;
  }
  return line;
}

}  // namespace Orvane::Shatter
