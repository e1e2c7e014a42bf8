// Identifier and relative-path checks.
#include "SafeNames.h"

#include <algorithm>

namespace Backend {
namespace {

// Checks app ids and relative paths character by character, and percent-encodes paths for URLs.
// The character tests compare ASCII ranges directly, so the process locale has no influence on
// them.
bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool IsValidAppId(std::string_view id) {
  if (id.empty() || id.size() > 200) return false;
  const bool allowed = std::all_of(id.begin(), id.end(), [](char c) { return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-'; });
  return allowed && id.find_first_not_of('.') != std::string_view::npos;
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > 1024) return false;
  std::size_t start = 0;
  // The comparison includes the end so that a trailing slash is caught: for "a/" the second round
  // starts at 2, finds an empty segment and refuses the path.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment.front() == '.') return false;
    for (const char c : segment) {
      // As unsigned, bytes from 0x80 up are not taken for control characters, so UTF-8 names pass.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f || c == '\\' || c == ':') return false;
    }
    start = end + 1;
  }
  return true;
}

std::string EncodePath(std::string_view path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      // The high half of the byte comes first: a space, 0x20, becomes "%20".
      out += Hex[byte >> 4];
      out += Hex[byte & 0x0f];
    }
  }
  return out;
}

}  // namespace Backend
