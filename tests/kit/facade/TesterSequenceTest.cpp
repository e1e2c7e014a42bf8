// The tester overlay's unlock sequence and gesture: the text rules (case, the missing trailing
// ";", the older codes, refused texts with their two messages) and the corner recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/facade/tools/UnlockGesture.h"
#include "kit/facade/tools/UnlockSequence.h"

namespace {

using Vantorq::HyperCasual::UnlockGesture;
using Vantorq::HyperCasual::UnlockSequence;
using Codes = std::vector<std::string>;

// One row of the parser's table. A row has either codes or an error: refused texts expect an empty
// code list, even when part of the text was readable.
struct SequenceCase {
  const char* text;
  Codes codes;
  std::string_view error;
};

class UnlockSequenceParse : public ::testing::TestWithParam<SequenceCase> {};

// Checks that valid() agrees with the error text, so callers may rely on either of them.
TEST_P(UnlockSequenceParse, GivesTheCodesOrTheEngineError) {
  const SequenceCase& c = GetParam();
  const UnlockSequence parsed = UnlockSequence::Parse(c.text);
  EXPECT_EQ(parsed.codes, c.codes);
  EXPECT_EQ(parsed.error, c.error);
  EXPECT_EQ(parsed.valid(), c.error.empty());
}

// The two messages separate two situations. Texts that yield no known code at all, such as ";" or
// "XX;YY", give the empty message. Texts with a known code beside something unreadable, such as
// "TL;;TR" or the leading space in " TL;", give the invalid one. The older codes are translated
// while parsing, so "ul" comes out as "TL" and later comparisons need just one spelling.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnlockSequenceParse,
    ::testing::Values(SequenceCase{"TL;TR;BR;BL;TL;", {"TL", "TR", "BR", "BL", "TL"}, {}},
                      SequenceCase{"tl;Br", {"TL", "BR"}, {}},
                      SequenceCase{"ul;ur;dl;dr", {"TL", "TR", "BL", "BR"}, {}},  // older codes, lower case, no ";"
                      SequenceCase{"UL;BR;", {"TL", "BR"}, {}},
                      SequenceCase{"TL;XX;", {}, UnlockSequence::InvalidMessage},
                      SequenceCase{"TL;;TR", {}, UnlockSequence::InvalidMessage},
                      SequenceCase{"TL,TR", {}, UnlockSequence::InvalidMessage},
                      SequenceCase{" TL;", {}, UnlockSequence::InvalidMessage},
                      SequenceCase{"", {}, UnlockSequence::EmptyMessage},
                      SequenceCase{";", {}, UnlockSequence::EmptyMessage},
                      SequenceCase{"XX;YY", {}, UnlockSequence::EmptyMessage}));

// A 1000 x 2000 screen: corner zones are 200 x 400 pixels; positions from the bottom-left.
const Engine::Vector2 kTL{100, 1900}, kTR{900, 1900}, kBL{100, 100}, kBR{900, 100}, kMiddle{500, 1000};

// The zones derive from the screen size, so it is set before the gesture receives any position.
UnlockGesture Gesture(Codes sequence) {
  UnlockGesture gesture(std::move(sequence));
  gesture.SetScreen(1000, 2000);
  return gesture;
}

TEST(UnlockGestureZones, CornersAreAFifthOfEachSide) {
  const UnlockGesture gesture = Gesture({"TL"});
  struct Case {
    Engine::Vector2 at;
    const char* corner;
  };
  // The rows around the limits fix which side each edge belongs to. With a width of 1000, x = 199
  // is left and 200 is not, while 800 is already right; with a height of 2000, y = 1600 is top and
  // 1599 is not. Both coordinates must lie in a zone, so (500, 1900) is no corner.
  for (const Case& c : {Case{kTL, "TL"}, Case{kTR, "TR"}, Case{kBL, "BL"}, Case{kBR, "BR"}, Case{kMiddle, ""},
                        Case{{199, 1600}, "TL"}, Case{{200, 1900}, ""}, Case{{100, 1599}, ""}, Case{{800, 399}, "BR"},
                        Case{{500, 1900}, ""}, Case{{100, 1000}, ""}}) {
    EXPECT_EQ(gesture.CornerAt(c.at), c.corner) << c.at.x << "," << c.at.y;
  }
}

// A corner is recorded when it differs from the last recorded one. Passing the middle does not
// clear that memory, so BL, middle, BL stays a single BL, whereas TL, TR, TL gives three entries.
TEST(UnlockGestureRecording, StayingInACornerOrPassingTheMiddleRecordsNothingNew) {
  struct Case {
    const char* name;
    std::vector<Engine::Vector2> moves;
    Codes recorded;
  };
  const std::vector<Case> cases = {
      {"stay in a corner", {kBL, kBR, kBR, {850, 150}}, {"BL", "BR"}},
      {"through the middle back to the same corner", {kBL, kMiddle, kBL}, {"BL"}},
      {"through the middle to another corner", {kBL, kMiddle, kBR}, {"BL", "BR"}},
      {"only the middle", {kMiddle, {400, 900}}, {}},
      {"back and forth", {kTL, kTR, kTL}, {"TL", "TR", "TL"}},
  };
  for (const Case& c : cases) {
    // The five-code sequence is longer than what any case records, so no move can unlock and empty
    // the recording before it is compared.
    UnlockGesture gesture = Gesture({"TL", "TR", "BR", "BL", "TL"});
    gesture.Begin();
    for (const auto& at : c.moves) EXPECT_FALSE(gesture.Move(at)) << c.name;
    EXPECT_EQ(gesture.recorded(), c.recorded) << c.name;
  }
}

// The match looks at the end of the recording, so wrong corners at the start of a touch do no
// harm. A match empties the recording, which lets the same touch unlock again.
TEST(UnlockGestureRecording, LatestCodesEqualToTheSequenceUnlockAndStartOver) {
  UnlockGesture gesture = Gesture({"TL", "TR"});
  gesture.Begin();
  EXPECT_FALSE(gesture.Move(kBL));
  EXPECT_FALSE(gesture.Move(kTL));
  EXPECT_TRUE(gesture.Move(kTR));  // BL, TL, TR ends with the sequence
  EXPECT_TRUE(gesture.recorded().empty());
  EXPECT_FALSE(gesture.Move(kTR));  // the corner the finger is in starts the new recording
  EXPECT_FALSE(gesture.Move(kTL));
  // The recording is now TR, TL, TR, and its last two codes match again.
  EXPECT_TRUE(gesture.Move(kTR));
  gesture.Move(kTL);
  gesture.Begin();  // a new touch forgets the first half
  // Without the Begin above, the recording would end in TL, TR and this move would unlock.
  EXPECT_FALSE(gesture.Move(kTR));
}

}  // namespace
