// Deferred composite formatting of log messages.
#include "kit/core/logger/MessageArgs.h"

#include <array>

namespace Tamrel::FilteredLogger {
namespace {

std::string Format(std::string_view format, fmt::format_args args) {
  try {
    // The format is parsed here at run time, so a mismatch appears as an exception.
    return fmt::vformat(format, args);
  } catch (const fmt::format_error& error) {
    return fmt::format("{} [log format error: {}]", format, error.what());
  }
}

}  // namespace

std::string MessageArgs::GetMessage() const {
  if (argsCount >= 1 && argsCount <= 3) {
    // format_args needs one contiguous array. The count passed with it hides the unused slots, so
    // "{2}" with two arguments is reported as a format error.
    const std::array<Argument, 3> args{arg1, arg2, arg3};
    return Format(format, fmt::format_args(args.data(), argsCount));
  }
  if (argsCount == ParametersCount) return Format(format, parameters);
  return std::string(format);
}

}  // namespace Tamrel::FilteredLogger
