// The facade's one logger, created on first use and never torn down (threads may log until
// the process ends).
#include "kit/core/logger/Log.h"

#include <memory>
#include <string>

#include "kit/core/logger/EngineOutput.h"

namespace Tamrel {

// Constant-initialised, so it already reads false when static initialisers of other files log.
std::atomic<bool> Log::isConstructing_{false};

namespace {

// Storage whose value is built once and never destroyed.
union LoggerStorage {
  explicit LoggerStorage(std::atomic<bool>& isConstructing) {
    struct Construction {
      std::atomic<bool>& flag;
      explicit Construction(std::atomic<bool>& f) : flag(f) { flag.store(true, std::memory_order_release); }
      ~Construction() { flag.store(false, std::memory_order_release); }
    };
    // Raised before the logger is built and lowered on leaving the constructor, also by an
    // exception, so a failed attempt does not leave the facade stuck on the direct path.
    const Construction scope(isConstructing);
    std::construct_at(&logger);
  }
  // A union does not destroy its members by itself, so the logger survives static destruction.
  ~LoggerStorage() {}
  FilteredLogger::Logger logger;
};

}  // namespace

FilteredLogger::Logger& Log::Instance() {
  // Initialisation of a local static runs once even when several threads arrive together; the
  // others wait.
  static LoggerStorage storage(isConstructing_);
  return storage.logger;
}

void Log::WriteWhileConstructing(const FilteredLogger::MessageText& text, Severity severity, const Object* context) {
  std::string scratch;
  // No configuration is consulted here, so category and severity filters have no effect on such a
  // message.
  FilteredLogger::EngineOutput().Log(text.Text(scratch), FilteredLogger::Logger::DefaultPriority, severity, context);
}

bool Log::CanDisplayLog(std::uint32_t priority, Severity severity, const CallSite& site) {
  FilteredLogger::Logger::Categories categories;
  // The category list is local and dropped; callers get only the verdict.
  return Instance().CanDisplayLog(priority, severity, categories, site);
}

bool Log::CanDisplayLog(const FilteredLogger::ILoggerOutputConfig* outputConfig, std::uint32_t priority, Severity severity,
                        const CallSite& site) {
  FilteredLogger::Logger::Categories categories;
  return Instance().CanDisplayLog(outputConfig, priority, severity, categories, site);
}

void Log::AddConfig(const Config& config) { Instance().AddConfig(config); }
void Log::RemoveConfig(const Config& config) { Instance().RemoveConfig(config); }
bool Log::AutogenerateCategories() { return Instance().AutogenerateCategories(); }
void Log::SetAutogenerateCategories(bool on) { Instance().SetAutogenerateCategories(on); }

}  // namespace Tamrel
