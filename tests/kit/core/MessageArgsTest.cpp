// Deferred composite formatting: argument counts, the parameters array, braces, bad formats.
#include <gtest/gtest.h>

#include "kit/core/logger/MessageArgs.h"

namespace {

using Tamrel::FilteredLogger::MessageArgs;

// Checks that a message kept as format plus arguments turns into the right text when GetMessage is
// called, and that bad formats do not throw.
TEST(MessageArgsTest, FormatsByArgumentCount) {
  const std::string word = "b";
  struct Case {
    MessageArgs args;
    std::string expected;
  };
  // Without arguments the format is returned untouched, braces included. With arguments, doubled
  // braces collapse: "{{{0}}}" with "x" becomes "{x}".
  const Case cases[] = {
      {MessageArgs::Of("{0} stays"), "{0} stays"},
      {MessageArgs::Of("n={0}", 5), "n=5"},
      {MessageArgs::Of("{0}-{1}", "a", word), "a-b"},
      {MessageArgs::Of("{2}{1}{0}", 1, 2.5, 'c'), "c2.51"},
      {MessageArgs::Of("{{{0}}} and {{}}", "x"), "{x} and {}"},
      {MessageArgs::Of("{0}{0}", 7), "77"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.args.GetMessage(), c.expected) << c.args.format;
}

TEST(MessageArgsTest, ParametersArrayTakesAnyNumberOfArguments) {
  // The store is a named variable so that the arguments are still there when GetMessage reads
  // them.
  const auto store = fmt::make_format_args(1, 2, 3, "four", 5);
  EXPECT_EQ(MessageArgs::WithParameters("{4}{3}{0}", store).GetMessage(), "5four1");
}

TEST(MessageArgsTest, OtherCountsLeaveTheFormatUnscanned) {
  MessageArgs args = MessageArgs::Of("{0} {oops", 1);
  // No formatting is attempted for this count, so even the unclosed brace passes through.
  args.argsCount = 5;
  EXPECT_EQ(args.GetMessage(), "{0} {oops");
}

TEST(MessageArgsTest, BadFormatIsReportedInTheTextInsteadOfThrowing) {
  for (const MessageArgs& args : {MessageArgs::Of("{0", 1), MessageArgs::Of("{1}", 1), MessageArgs::Of("}", 1)}) {
    std::string text;
    ASSERT_NO_THROW(text = args.GetMessage()) << args.format;
    // Searching backwards from position 0 tests for a prefix. The library's own error wording
    // after it is left open.
    EXPECT_EQ(text.rfind(std::string(args.format) + " [log format error: ", 0), 0u) << text;
  }
}

}  // namespace
