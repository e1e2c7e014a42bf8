// Message severities of the filtered logger, and the masks built from them.
// A message has exactly one of Info, Warning, Error; masks are tested with a bitwise AND.
#pragma once

#include <cstdint>

namespace Tamrel::FilteredLogger {

enum class Severity : std::int32_t { None = 0, Info = 1, Warning = 2, Error = 4, All = 7 };

// The default of every mask: passes every severity, including ones added later.
inline constexpr Severity DefaultSeverityMask = static_cast<Severity>(0x7FFFFFFF);

constexpr std::int32_t Bits(Severity s) { return static_cast<std::int32_t>(s); }
constexpr Severity operator|(Severity a, Severity b) { return static_cast<Severity>(Bits(a) | Bits(b)); }
constexpr Severity operator&(Severity a, Severity b) { return static_cast<Severity>(Bits(a) & Bits(b)); }
constexpr Severity operator~(Severity a) { return static_cast<Severity>(~Bits(a)); }
constexpr Severity& operator|=(Severity& a, Severity b) { return a = a | b; }
// True when the mask lets the severity through.
constexpr bool Passes(Severity mask, Severity severity) { return (Bits(mask) & Bits(severity)) != 0; }

}  // namespace Tamrel::FilteredLogger
