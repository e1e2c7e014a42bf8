// The tester overlay's unlock sequence: corner codes ("TL", "TR", "BL", "BR") separated by ";".
// Parsing upper-cases the text, adds a missing trailing ";" and rewrites the older codes
// "UL", "UR", "DL", "DR"; the result must then consist of codes only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vantorq::HyperCasual {

struct UnlockSequence {
  static constexpr std::string_view InvalidMessage = "Sequence is invalid. Not possible to unlock screen with this sequence.";
  static constexpr std::string_view EmptyMessage = "Sequence is empty! You must enter a sequence!";

  // The codes in order; empty when the text was refused.
  std::vector<std::string> codes;
  // The engine error for a refused text (one of the messages above); empty when accepted.
  std::string error;

  bool valid() const { return error.empty(); }

  static UnlockSequence Parse(std::string_view text);
};

}  // namespace Vantorq::HyperCasual
