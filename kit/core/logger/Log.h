// Tamrel::Log, the static logging facade of the kit: every module writes its diagnostics here.
// The one Logger behind it is created on first use; categories come from the call site.
//
//   Log::Info("ZelSDK :: started");
//   Log::Warning(message, priority);                    // priority filters by category
//   Log::Error([&] { return Describe(state); });        // built only if some output accepts it
//   Log::WarningFormat("[CP] {0} ads left for {1}", count, placement);
//   Log::InfoFormat(priority, context, "{0}", value);    // priority first, then context
//   Log::InfoFormat("{0} {1} {2} {3}", fmt::make_format_args(a, b, c, d));  // any number
//
// Omitted priority means 0. A message is any object: text is written as it is, other objects
// through fmt, and a function returning text is called only for outputs that accept it.
// Formatting is composite ("{0}", "{{" for a literal brace) and happens only for accepting
// outputs. Calls made while the logger is being built go straight to the engine's log.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "kit/core/logger/Logger.h"

namespace Tamrel {
namespace FilteredLogger {
// A pack made by fmt::make_format_args: passed as the parameters array, not as one argument.
template <class T>
inline constexpr bool IsArgumentArray = false;
// Matches what make_format_args returns. Without it a pack would bind exactly to the one-value
// template, which beats the conversion to fmt::format_args, and would be treated as a single value
// for {0}.
template <class C, class... T>
inline constexpr bool IsArgumentArray<fmt::format_arg_store<C, T...>> = true;
}  // namespace FilteredLogger

// Each logging overload fixes the severity, fills in a missing priority or context and hands over
// to a private method. Info, Warning and Error go to Write; the Format methods go to WriteFormat,
// or to WriteParameters for a ready pack, and both drop a rejected message early before ending in
// Write. The three severities carry the same twenty overloads, four plain and sixteen Format, so a
// change to one set belongs in the other two. The site stays the last, defaulted parameter,
// because the default is evaluated where the call is written.
class Log {
 public:
  using Severity = FilteredLogger::Severity;
  using CallSite = FilteredLogger::CallSite;
  using Config = std::shared_ptr<const FilteredLogger::ILoggerOutputConfig>;
  using Object = ::Engine::Object;

  // Info
  template <class M>
  static void Info(const M& message, const CallSite& site = CallSite::Here()) {
    // The site is passed on as received: a new CallSite::Here() made in this body would record
    // this header instead of the caller and give the wrong category.
    Write(message, Severity::Info, 0, nullptr, site);
  }
  // Write a zero priority as 0u: a bare 0 converts equally well to the context pointer of the next
  // overload.
  template <class M>
  static void Info(const M& message, std::uint32_t priority, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Info, priority, nullptr, site);
  }
  // A null context is allowed and ends the same as leaving it out, because Write tests the
  // pointer. M is deduced from the message alone, so a pointer to a class derived from Object
  // converts here.
  template <class M>
  static void Info(const M& message, const Object* context, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Info, 0, context, site);
  }
  // Priority comes before context, here as in the Format overloads; the reverse order matches no
  // overload and does not compile.
  template <class M>
  static void Info(const M& message, std::uint32_t priority, const Object* context, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Info, priority, context, site);
  }
  // args is a view of the values, not a copy, so they and the pack made from them must live until
  // the call returns. make_format_args written inside the call meets this, since the temporary
  // lasts to the end of the full expression.
  static void InfoFormat(std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Info, 0, nullptr, site, format, args);
  }
  // The constraint removes this template for a pack, which leaves the overload above as the match.
  // Any other single value, a number or an Object pointer included, counts as {0}: after the
  // format nothing is read as priority or context.
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void InfoFormat(std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, 0, nullptr, site, format, arg1);
  }
  // InfoFormat("{0} of {1}", 2, 5) gives "2 of 5", whereas a 2 after the message of Info is its
  // priority.
  template <class A1, class A2>
  static void InfoFormat(std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, 0, nullptr, site, format, arg1, arg2);
  }
  // Three is the largest number of separate values; a longer list goes through
  // fmt::make_format_args.
  template <class A1, class A2, class A3>
  static void InfoFormat(std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, 0, nullptr, site, format, arg1, arg2, arg3);
  }
  // The first argument tells the forms apart: a number cannot become a string_view, and a text
  // cannot become a number or an Object pointer.
  static void InfoFormat(std::uint32_t priority, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Info, priority, nullptr, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void InfoFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, priority, nullptr, site, format, arg1);
  }
  template <class A1, class A2>
  static void InfoFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, priority, nullptr, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void InfoFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, priority, nullptr, site, format, arg1, arg2, arg3);
  }
  static void InfoFormat(const Object* context, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    // Priority 0 is the lowest an unsigned value can have, so a category filter with a
    // minimumPriority above 0 can turn this message away.
    WriteParameters(Severity::Info, 0, context, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void InfoFormat(const Object* context, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, 0, context, site, format, arg1);
  }
  template <class A1, class A2>
  static void InfoFormat(const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, 0, context, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void InfoFormat(const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, 0, context, site, format, arg1, arg2, arg3);
  }
  // The longest form; the shorter ones equal it with 0 for the priority and nullptr for the
  // context.
  static void InfoFormat(std::uint32_t priority, const Object* context, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Info, priority, context, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void InfoFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, priority, context, site, format, arg1);
  }
  template <class A1, class A2>
  static void InfoFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, priority, context, site, format, arg1, arg2);
  }
  // The values are handed on by reference as far as MessageArgs::Of, so a message rejected before
  // that costs no copy of them.
  template <class A1, class A2, class A3>
  static void InfoFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Info, priority, context, site, format, arg1, arg2, arg3);
  }

  // Warning
  template <class M>
  static void Warning(const M& message, const CallSite& site = CallSite::Here()) {
    // Same path as Info with another severity. A helper that wraps this call should take its own
    // defaulted CallSite and pass it on; otherwise the helper's file becomes the type in the
    // message's category.
    Write(message, Severity::Warning, 0, nullptr, site);
  }
  // The priority is unsigned: -1 arrives as 4294967295, the highest value there is, which no
  // minimumPriority can exceed.
  template <class M>
  static void Warning(const M& message, std::uint32_t priority, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Warning, priority, nullptr, site);
  }
  template <class M>
  static void Warning(const M& message, const Object* context, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Warning, 0, context, site);
  }
  template <class M>
  static void Warning(const M& message, std::uint32_t priority, const Object* context, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Warning, priority, context, site);
  }
  // To prepare the pack ahead of the call, keep the result of make_format_args itself in a
  // variable; a variable of type fmt::format_args would point into a temporary already destroyed.
  static void WarningFormat(std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Warning, 0, nullptr, site, format, args);
  }
  // There is no overload with a format alone. Text without values goes through Warning, which
  // writes it as it is, so a brace there needs no doubling.
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void WarningFormat(std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, 0, nullptr, site, format, arg1);
  }
  // Placeholders name their value by index, so "{1} before {0}" with 7 and 9 gives "9 before 7",
  // and one value may appear twice.
  template <class A1, class A2>
  static void WarningFormat(std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, 0, nullptr, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void WarningFormat(std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, 0, nullptr, site, format, arg1, arg2, arg3);
  }
  static void WarningFormat(std::uint32_t priority, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Warning, priority, nullptr, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void WarningFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, priority, nullptr, site, format, arg1);
  }
  template <class A1, class A2>
  static void WarningFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, priority, nullptr, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void WarningFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, priority, nullptr, site, format, arg1, arg2, arg3);
  }
  // The object reaches Debug::LogWarning as its second argument when EngineOutput writes the
  // message; ConsoleOutput drops it.
  static void WarningFormat(const Object* context, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Warning, 0, context, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void WarningFormat(const Object* context, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, 0, context, site, format, arg1);
  }
  template <class A1, class A2>
  static void WarningFormat(const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, 0, context, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void WarningFormat(const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, 0, context, site, format, arg1, arg2, arg3);
  }
  static void WarningFormat(std::uint32_t priority, const Object* context, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Warning, priority, context, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void WarningFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, priority, context, site, format, arg1);
  }
  // A1 and A2 are deduced separately, so a number and a text can be mixed; each type has to be one
  // that fmt can format.
  template <class A1, class A2>
  static void WarningFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, priority, context, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void WarningFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Warning, priority, context, site, format, arg1, arg2, arg3);
  }

  // Error
  template <class M>
  static void Error(const M& message, const CallSite& site = CallSite::Here()) {
    // EngineOutput sends this severity to Debug::LogError; ConsoleOutput writes it as a line like
    // the others.
    Write(message, Severity::Error, 0, nullptr, site);
  }
  template <class M>
  static void Error(const M& message, std::uint32_t priority, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Error, priority, nullptr, site);
  }
  template <class M>
  static void Error(const M& message, const Object* context, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Error, 0, context, site);
  }
  template <class M>
  static void Error(const M& message, std::uint32_t priority, const Object* context, const CallSite& site = CallSite::Here()) {
    Write(message, Severity::Error, priority, context, site);
  }
  // Goes through WriteParameters because the value types are already erased inside a format_args,
  // so there is nothing left for a template to deduce.
  static void ErrorFormat(std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Error, 0, nullptr, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void ErrorFormat(std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, 0, nullptr, site, format, arg1);
  }
  template <class A1, class A2>
  static void ErrorFormat(std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, 0, nullptr, site, format, arg1, arg2);
  }
  // Each number of values has its own overload because a parameter pack that is not last is not
  // deduced, and the defaulted site has to be last.
  template <class A1, class A2, class A3>
  static void ErrorFormat(std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, 0, nullptr, site, format, arg1, arg2, arg3);
  }
  static void ErrorFormat(std::uint32_t priority, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Error, priority, nullptr, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void ErrorFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, priority, nullptr, site, format, arg1);
  }
  template <class A1, class A2>
  static void ErrorFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, priority, nullptr, site, format, arg1, arg2);
  }
  // ErrorFormat(1, "{0}: {1} ({2})", "save", 5, "disk") has priority 1 and the text "save: 5
  // (disk)".
  template <class A1, class A2, class A3>
  static void ErrorFormat(std::uint32_t priority, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, priority, nullptr, site, format, arg1, arg2, arg3);
  }
  static void ErrorFormat(const Object* context, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Error, 0, context, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void ErrorFormat(const Object* context, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, 0, context, site, format, arg1);
  }
  template <class A1, class A2>
  static void ErrorFormat(const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, 0, context, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void ErrorFormat(const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, 0, context, site, format, arg1, arg2, arg3);
  }
  static void ErrorFormat(std::uint32_t priority, const Object* context, std::string_view format, fmt::format_args args, const CallSite& site = CallSite::Here()) {
    WriteParameters(Severity::Error, priority, context, site, format, args);
  }
  template <class A1>
    requires(!FilteredLogger::IsArgumentArray<A1>)
  static void ErrorFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, priority, context, site, format, arg1);
  }
  template <class A1, class A2>
  static void ErrorFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, priority, context, site, format, arg1, arg2);
  }
  template <class A1, class A2, class A3>
  static void ErrorFormat(std::uint32_t priority, const Object* context, std::string_view format, const A1& arg1, const A2& arg2, const A3& arg3,
                         const CallSite& site = CallSite::Here()) {
    WriteFormat(Severity::Error, priority, context, site, format, arg1, arg2, arg3);
  }

  // Asks the default output configuration.
  static bool CanDisplayLog(Severity severity, const CallSite& site = CallSite::Here()) {
    // The site is passed explicitly because the inner call's own default would record this header.
    return CanDisplayLog(FilteredLogger::Logger::DefaultPriority, severity, site);
  }
  // The answer holds for the moment of asking: AddConfig and RemoveConfig can change the outputs
  // before the log call that follows.
  static bool CanDisplayLog(std::uint32_t priority, Severity severity, const CallSite& site = CallSite::Here());
  // Asks the active configuration that is `outputConfig`; passes when it is not active.
  static bool CanDisplayLog(const FilteredLogger::ILoggerOutputConfig* outputConfig, Severity severity,
                            const CallSite& site = CallSite::Here()) {
    return CanDisplayLog(outputConfig, FilteredLogger::Logger::DefaultPriority, severity, site);
  }
  static bool CanDisplayLog(const FilteredLogger::ILoggerOutputConfig* outputConfig, std::uint32_t priority,
                            Severity severity, const CallSite& site = CallSite::Here());

  // Goes straight to Instance without the IsCreated test that Write makes, so it must not run from
  // inside the logger's construction. Called before the first message, it creates the logger.
  static void AddConfig(const Config& config);
  // Keep the pointer given to AddConfig: an equal copy counts as another configuration.
  static void RemoveConfig(const Config& config);
  static bool AutogenerateCategories();
  // Changes the one logger shared by the whole process, not just the calling module.
  static void SetAutogenerateCategories(bool on);
  // False only while the logger is being constructed.
  static bool IsCreated() { return !isConstructing_.load(std::memory_order_acquire); }
  // The logger behind the facade.
  static FilteredLogger::Logger& Instance();

 private:
  // The last step of a log call and the place that picks between the direct path and the logger.
  // The logger gets the message object itself, while the direct path wraps it in a MessageText at
  // once.
  template <class M>
  static void Write(const M& message, Severity severity, std::uint32_t priority, const Object* context, const CallSite& site) {
    // Tested before Instance: a log call from inside the Logger constructor would otherwise
    // re-enter the initialisation of a static that is still running, which is undefined behaviour.
    // Other threads that see the flag also go direct instead of waiting.
    if (!IsCreated()) return WriteWhileConstructing(FilteredLogger::MessageText::Of(message), severity, context);
    FilteredLogger::Logger& logger = Instance();
    if (context != nullptr) {
      logger.Log(message, priority, severity, context, site);
    } else {
      logger.Log(message, priority, severity, site);
    }
  }
  template <class... A>
  static void WriteFormat(Severity severity, std::uint32_t priority, const Object* context, const CallSite& site,
                          std::string_view format, const A&... args) {
    // IsCreated comes first so that Instance is not entered during construction; in that phase
    // nothing is filtered. The severity test is next and spares the check by priority and site
    // when the severity is inactive. Getting past this line is no acceptance yet, as the message
    // still goes through Logger::Log.
    if (IsCreated() && (!Instance().IsSeverityActive(severity) || Instance().IsKnownRejected(priority, severity, site)))
      return;
    // Format and values travel as one message object, so from here on a formatted call takes the
    // same path as a plain one.
    Write(FilteredLogger::MessageArgs::Of(format, args...), severity, priority, context, site);
  }
  static void WriteParameters(Severity severity, std::uint32_t priority, const Object* context, const CallSite& site,
                              std::string_view format, fmt::format_args args) {
    // Same tests in the same order as in WriteFormat; keep the two alike, or a message would be
    // filtered differently depending on how its values are passed.
    if (IsCreated() && (!Instance().IsSeverityActive(severity) || Instance().IsKnownRejected(priority, severity, site)))
      return;
    // WithParameters takes the pack as the list of values; Of would receive it as a single one.
    Write(FilteredLogger::MessageArgs::WithParameters(format, args), severity, priority, context, site);
  }
  static void WriteWhileConstructing(const FilteredLogger::MessageText& text, Severity severity, const Object* context);

  // False before the first use as well, not only afterwards: the first call therefore passes the
  // IsCreated test and builds the logger through Instance. The flag marks the construction itself,
  // not whether a logger exists.
  static std::atomic<bool> isConstructing_;
};

}  // namespace Tamrel
