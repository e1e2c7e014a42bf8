// The filtered logger: an ordered list of active output configurations, each with an output, a
// severity mask and optional category filters; a message reaches every output whose
// configuration lets it through, in list order, as exactly the text the caller gave.
//
//   Logger logger;                                   // built-in output + program loaders
//   logger.AddConfig(myConfig);                      // e.g. a DisableBuiltInOutput config
//   logger.Log("ready", 0, Severity::Info);          // category from this call site
//   logger.LogFormat(MessageArgs::Of("{0} left", n), 0, Severity::Warning);
//
// Rejection is cheap: a severity no active output wants stops at one atomic load, and a
// rejected message is never formatted, built or turned into text. Messages may come from any
// thread; configuration changes come from the main thread and publish a new immutable list, so
// a thread that is writing keeps walking the list it started with.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/logger/CallSite.h"
#include "kit/core/logger/ILoggerOutputConfig.h"
#include "kit/core/logger/ILoggerOutputConfigLoader.h"
#include "kit/core/logger/MessageArgs.h"
#include "kit/core/logger/MessageText.h"
#include "kit/core/logger/OutputConfiguration.h"

namespace Tamrel::FilteredLogger {

class Logger {
 public:
  static constexpr std::uint32_t DefaultPriority = 0;
  using ConfigPtr = std::shared_ptr<const ILoggerOutputConfig>;
  using LoaderFactory = std::function<std::unique_ptr<ILoggerOutputConfigLoader>()>;
  using Categories = std::optional<std::vector<std::string>>;

  // With the program's loaders (LoggerOutputInitializer).
  Logger();
  // With the given loaders; a factory that fails is skipped, a Load that fails propagates.
  explicit Logger(const std::vector<LoaderFactory>& loaders);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void AddConfig(const ConfigPtr& config);
  void RemoveConfig(const ConfigPtr& config);

  // Asks DefaultOutputConfiguration. `categories` is in-out: when absent and needed, it is
  // filled from `site` (if AutogenerateCategories is on).
  bool CanDisplayLog(std::uint32_t priority, Severity severity, Categories& categories,
                     const CallSite& site = CallSite::Here()) const;
  // Asks the active entry holding `outputConfig`; passes when none holds it.
  bool CanDisplayLog(const ILoggerOutputConfig* outputConfig, std::uint32_t priority, Severity severity,
                     Categories& categories, const CallSite& site = CallSite::Here()) const;
  // Cheap test: does any active output accept this severity at all.
  bool IsSeverityActive(Severity severity) const {
    return (activeSeverities_.load(std::memory_order_relaxed) & Bits(severity)) != 0;
  }
  // Cheap test: this thread already saw no output take this call, on the current outputs.
  // Lets a caller skip packing the message's arguments.
  bool IsKnownRejected(std::uint32_t priority, Severity severity, const CallSite& site) const;

  // A message in any form: text, any formattable object, or a function returning text (called
  // once for each output that accepts the message, never when none does).
  template <class M>
  void Log(const M& message, std::uint32_t priority, Severity severity, const CallSite& site = CallSite::Here()) {
    if (IsSeverityActive(severity)) Write(MessageText::Of(message), priority, severity, nullptr, site);
  }
  template <class M>
  void Log(const M& message, std::uint32_t priority, Severity severity, const ::Engine::Object* context,
           const CallSite& site = CallSite::Here()) {
    if (IsSeverityActive(severity)) Write(MessageText::Of(message), priority, severity, context, site);
  }
  void LogFormat(const MessageArgs& args, std::uint32_t priority, Severity severity,
                 const CallSite& site = CallSite::Here()) {
    Log(args, priority, severity, site);
  }
  void LogFormat(const MessageArgs& args, std::uint32_t priority, Severity severity, const ::Engine::Object* context,
                 const CallSite& site = CallSite::Here()) {
    Log(args, priority, severity, context, site);
  }

  // The first active entry that disables the built-in output, else the built-in entry; null
  // until the first configuration is added or removed.
  std::shared_ptr<const OutputConfiguration> DefaultOutputConfiguration() const;
  // The active entries, in output order.
  std::vector<std::shared_ptr<const OutputConfiguration>> OutputConfigurations() const;
  bool AutogenerateCategories() const { return autogenerateCategories_.load(std::memory_order_relaxed); }
  void SetAutogenerateCategories(bool on) { autogenerateCategories_.store(on, std::memory_order_relaxed); }

  struct Snapshot;

 private:
  void Write(const MessageText& text, std::uint32_t priority, Severity severity, const ::Engine::Object* context,
             const CallSite& site);
  bool Passes(const OutputConfiguration* entry, std::uint32_t priority, Severity severity, Categories* categories,
              const CallSite& site) const;
  std::shared_ptr<const Snapshot> Current() const;
  void Publish(std::vector<std::shared_ptr<const OutputConfiguration>> entries, bool updateDefault);
  std::shared_ptr<const OutputConfiguration> Process(const ConfigPtr& config,
                                                     const std::vector<std::shared_ptr<const OutputConfiguration>>& active);
  void OnLoaderChanged(const ConfigPtr& newConfig, const ConfigPtr& oldConfig);
  void StartLoaders(const std::vector<LoaderFactory>& factories);

  std::shared_ptr<const OutputConfiguration> builtInOutputConfiguration_;
  std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders_;
  std::atomic<bool> autogenerateCategories_{false};
  std::atomic<std::int32_t> activeSeverities_{0};
  std::atomic<std::uint64_t> currentId_{0};
  std::mutex writerMutex_;  // serialises configuration changes
  mutable std::mutex snapshotMutex_;
  std::shared_ptr<const Snapshot> current_;
};

}  // namespace Tamrel::FilteredLogger
