// Branch table entries: block identities joined by "|", the first naming the entry's block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Orvane::Shatter {

// Converts branch entries between joined text and segments. SplitEntry yields at least one
// segment, so callers can read segments[0] unchecked: "A|B" gives A and B, and an empty entry
// gives one empty segment.
inline std::vector<std::string> SplitEntry(std::string_view entry) {
  std::vector<std::string> segments;
  std::size_t begin = 0;
  while (true) {
    const std::size_t bar = entry.find('|', begin);
    segments.emplace_back(entry.substr(begin, bar == std::string_view::npos ? std::string_view::npos : bar - begin));
    if (bar == std::string_view::npos) return segments;
    begin = bar + 1;
  }
}

// Without a bar, find returns npos and the whole entry is the head. The view points into the
// caller's string.
inline std::string_view EntryHead(std::string_view entry) { return entry.substr(0, entry.find('|')); }

inline std::string JoinEntry(const std::vector<std::string>& segments) {
  std::string entry;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) entry.push_back('|');
    entry += segments[i];
  }
  return entry;
}

}  // namespace Orvane::Shatter
