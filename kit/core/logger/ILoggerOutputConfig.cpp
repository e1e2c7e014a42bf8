// Default dotted class name of an output configuration, from the compiler's type name.
#include "kit/core/logger/ILoggerOutputConfig.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace Tamrel::FilteredLogger {

std::string ILoggerOutputConfig::FullTypeName() const {
  // For a polymorphic object typeid gives the derived class, so this one base method can name each
  // implementation.
  const char* raw = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, hence free as the deleter; if it fails, the raw name is
  // used.
  const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
  const std::string_view name = status == 0 && demangled ? demangled.get() : raw;
  std::string dotted;
  dotted.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Takes both colons at once: "A::B" becomes "A.B".
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      dotted += '.';
      ++i;
    } else {
      dotted += name[i];
    }
  }
  return dotted;
}

}  // namespace Tamrel::FilteredLogger
