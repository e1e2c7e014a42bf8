// A non-owning handle to a log message in any of its forms (text, other object, builder
// function, MessageArgs), turned into text only when an output accepts the message.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "kit/core/logger/MessageArgs.h"

namespace Tamrel::FilteredLogger {

class MessageText {
 public:
  template <class M>
  static MessageText Of(const M& message) {
    return MessageText(&message, &Render<M>);
  }

  // The text; `scratch` holds it when it has to be made.
  std::string_view Text(std::string& scratch) const { return render_(message_, scratch); }

 private:
  using RenderFunction = std::string_view (*)(const void*, std::string&);
  MessageText(const void* message, RenderFunction render) : message_(message), render_(render) {}

  template <class M>
  static std::string_view Render(const void* message, std::string& scratch) {
    const M& m = *static_cast<const M*>(message);
    if constexpr (std::is_same_v<M, MessageArgs>) {
      scratch = m.GetMessage();
      return scratch;
    } else if constexpr (std::is_pointer_v<M> && std::convertible_to<M, const char*>) {
      return m ? std::string_view(m) : std::string_view("Null");
    } else if constexpr (std::convertible_to<const M&, std::string_view>) {
      return std::string_view(m);
    } else if constexpr (std::invocable<const M&>) {
      scratch = std::string(m());
      return scratch;
    } else {
      scratch = fmt::format("{}", m);
      return scratch;
    }
  }

  const void* message_;
  RenderFunction render_;
};

}  // namespace Tamrel::FilteredLogger
