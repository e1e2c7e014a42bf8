// A format and its arguments, held until an output needs the text, so that a message no
// output accepts is never formatted. Refers to the caller's format and arguments: it lives
// only for the duration of the log call that made it.
//
//   MessageArgs args = MessageArgs::Of("{0} of {1}", done, total);
//   std::string text = args.GetMessage();   // "3 of 7"
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Tamrel::FilteredLogger {

struct MessageArgs {
  using Argument = fmt::format_context::format_arg;
  // argsCount value meaning "the arguments are in `parameters`".
  static constexpr std::int16_t ParametersCount = 0x7FFF;

  std::string_view format;
  Argument arg1;
  Argument arg2;
  Argument arg3;
  std::int16_t argsCount = 0;
  fmt::format_args parameters;

  // Composite formatting with numbered placeholders ("{0}") and doubled braces for literal
  // ones. Counts 1-3 use arg1..arg3, ParametersCount uses `parameters`, any other count
  // returns the format untouched. A format that does not fit its arguments gives the format
  // followed by a note of the fault, never an exception out of a log call.
  std::string GetMessage() const;

  static MessageArgs Of(std::string_view format) { return MessageArgs{format, {}, {}, {}, 0, {}}; }
  static MessageArgs WithParameters(std::string_view format, fmt::format_args parameters) {
    return MessageArgs{format, {}, {}, {}, ParametersCount, parameters};
  }
  template <class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3)
  static MessageArgs Of(std::string_view format, const A&... args) {
    const auto store = fmt::make_format_args(args...);
    const fmt::format_args view(store);
    MessageArgs result{format, view.get(0), view.get(1), view.get(2), static_cast<std::int16_t>(sizeof...(A)), {}};
    return result;
  }
};

}  // namespace Tamrel::FilteredLogger
