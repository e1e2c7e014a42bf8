// Output classes known by name to configurations.
#include "kit/core/logger/LoggerOutputType.h"

#include <fmt/format.h>

#include "kit/core/Exceptions.h"
#include "kit/core/logger/ConsoleOutput.h"
#include "kit/core/logger/EngineOutput.h"

namespace Tamrel::FilteredLogger {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Blank text must leave here, because substr with npos as its start throws std::out_of_range.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

LoggerOutputType LoggerOutputType::FromName(std::string_view typeName) {
  const std::string_view whole = Trim(typeName);
  if (whole.empty()) return {};
  // A name ending in "]]" may have commas inside its brackets, so its last comma does not mark a
  // module. "G[[X, M]]" contains no "]],", so it stays whole.
  const bool generic = whole.ends_with("]]");
  // The module after the last comma is not needed: output classes are known by full name.
  const std::size_t comma = generic ? whole.rfind("]],") : whole.rfind(',');
  std::string_view name = whole;
  // For "A.B, M" the comma is at 3 and the name becomes "A.B". In the generic case, adding 2 keeps
  // both closing brackets.
  if (comma != std::string_view::npos) name = Trim(whole.substr(0, generic ? comma + 2 : comma));

  LoggerOutputType found;
  if (name == EngineOutput::FullName) found = Of<EngineOutput>();
  if (name == ConsoleOutput::FullName) found = Of<ConsoleOutput>();
  if (found.IsEmpty() && generic) {
    throw ArgumentException(fmt::format(
        "Invalid type name exception for type '{}'. Generic types names are required to have assembly name specified",
        typeName));
  }
  return found;
}

std::shared_ptr<ILoggerOutput> LoggerOutputType::CreateInstance() const {
  if (!factory_) return nullptr;
  try {
    // An output whose constructor throws gives null, so callers handle one failure value and need
    // no catch of their own.
    return factory_();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace Tamrel::FilteredLogger
