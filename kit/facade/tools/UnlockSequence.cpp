// Normalising and checking the unlock sequence.
#include "kit/facade/tools/UnlockSequence.h"

#include <algorithm>
#include <array>
#include <regex>
#include <utility>

namespace Vantorq::HyperCasual {
namespace {

// Turns text into corner codes or an error message. Parse normalises the text, using this helper
// for the older codes, and then requires one pattern match to cover all of it. The search resumes
// behind each replacement, so inserted text is not scanned again; `from` must not be empty, or the
// loop would never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

UnlockSequence UnlockSequence::Parse(std::string_view text) {
  std::string normal(text);
  std::transform(normal.begin(), normal.end(), normal.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  if (!normal.ends_with(';')) normal += ';';
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> legacy = {
      {{"UL", "TL"}, {"UR", "TR"}, {"DL", "BL"}, {"DR", "BR"}}};
  for (const auto& [from, to] : legacy) ReplaceAll(normal, from, to);

  static const std::regex pattern("(TL;|TR;|BL;|BR;)+");
  std::smatch match;
  UnlockSequence result;
  // Text without a single code, such as "" turned into ";", counts as empty.
  if (!std::regex_search(normal, match, pattern)) {
    result.error = EmptyMessage;
  } else if (match.length(0) != static_cast<std::ptrdiff_t>(normal.size())) {
    result.error = InvalidMessage;
  } else {
    // Each code takes three characters with its ";", so "TL;TR;" is cut at 0 and 3.
    for (std::size_t at = 0; at < normal.size(); at += 3) result.codes.push_back(normal.substr(at, 2));
  }
  return result;
}

}  // namespace Vantorq::HyperCasual
