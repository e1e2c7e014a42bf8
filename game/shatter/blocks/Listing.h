// The one-line-per-cell text of grid listings, shared by the structure and its loader.
#pragma once

#include <string>

namespace Orvane::Shatter {

// "Pos: X: x Y: y Z: z >> " then "*NULL*", the piece's name, or "{Large} " and the name.
inline std::string CellListingLine(int x, int y, int z, const std::string* pieceName, bool large) {
  std::string line = "Pos: X: " + std::to_string(x) + " Y: " + std::to_string(y) + " Z: " + std::to_string(z) + " >> ";
  if (!pieceName) return line + "*NULL*";
  return line + (large ? "{Large} " : "") + *pieceName;
}

}  // namespace Orvane::Shatter
