// Cost of log calls through the facade: rejected by severity, rejected by category, and accepted
// by a discarding output, beside spdlog doing the same with a null sink.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kit/core/logger/Log.h"

#ifdef LOGGER_BENCH_SPDLOG
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>
#endif

namespace {

using namespace Tamrel::FilteredLogger;

// Receives accepted messages and drops them.
class DiscardOutput final : public ILoggerOutput {
 public:
  static constexpr std::string_view FullName = "Bench.DiscardOutput";
  // Marks the text pointer as used, so the compiler can't treat the body as empty. The context
  // object and the numeric arguments are ignored.
  void Log(std::string_view message, std::uint32_t, Severity, const ::Engine::Object*) override {
    benchmark::DoNotOptimize(message.data());
  }
  // Forwards with a null context, so both overloads end in the same body.
  void Log(std::string_view message, std::uint32_t priority, Severity severity) override {
    Log(message, priority, severity, nullptr);
  }
};

class BenchConfig final : public ILoggerOutputConfig {
 public:
  BenchConfig(Severity filter, std::optional<std::vector<CategoryConfig>> categories)
      : filter_(filter), categories_(std::move(categories)) {}
  // Null means that no category list was given, which differs from a pointer to an empty list. The
  // pointer refers to this object's own member, so it is valid only while the config lives.
  const std::vector<CategoryConfig>* Categories() const override { return categories_ ? &*categories_ : nullptr; }
  Severity TypeFilter() const override { return filter_; }
  LoggerOutputType OutputProviderType() const override { return LoggerOutputType::Of<DiscardOutput>(); }
  bool DisableBuiltInOutput() const override { return true; }

 private:
  Severity filter_;
  std::optional<std::vector<CategoryConfig>> categories_;
};

// Installs a configuration on the facade for one benchmark.
class ScopedConfig {
 public:
  // Without the second argument the config reports no category list, so only the severity mask is
  // set.
  ScopedConfig(Severity filter, std::optional<std::vector<CategoryConfig>> categories = std::nullopt)
      : config_(std::make_shared<BenchConfig>(filter, std::move(categories))) {
    // This switch is global and the destructor leaves it on; each benchmark that builds a
    // ScopedConfig sets it again.
    Tamrel::Log::SetAutogenerateCategories(true);
    Tamrel::Log::AddConfig(config_);
  }
  // Removes the same shared pointer that was added, so this filter doesn't carry over into the
  // next benchmark in the process.
  ~ScopedConfig() { Tamrel::Log::RemoveConfig(config_); }
  // A copy would remove the same configuration a second time.
  ScopedConfig(const ScopedConfig&) = delete;
  ScopedConfig& operator=(const ScopedConfig&) = delete;

 private:
  std::shared_ptr<BenchConfig> config_;
};

}  // namespace


static void RejectedBySeverity(benchmark::State& state) {
  // The mask leaves Info out, so the call below is refused by severity. The object needs a name: a
  // temporary would be destroyed, and the config removed, before the loop began.
  const ScopedConfig config(Severity::Warning | Severity::Error);
  int value = 42;
  for (auto _ : state) {
    Tamrel::Log::InfoFormat("value {0}", value);
    // Makes the compiler assume memory may have changed, so it can't carry values read in one pass
    // over to the next.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RejectedBySeverity);

static void RejectedByCategory(benchmark::State& state) {
  // This file has no namespace, so its calls have the one category "logger_bench".
  const ScopedConfig config(DefaultSeverityMask, std::vector<CategoryConfig>{{"logger_bench", Severity::Error}});
  int value = 42;
  for (auto _ : state) {
    Tamrel::Log::InfoFormat("value {0}", value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(RejectedByCategory);

static void AcceptedPlainText(benchmark::State& state) {
  const ScopedConfig config(DefaultSeverityMask);
  for (auto _ : state) Tamrel::Log::Info("a fixed message");
}
BENCHMARK(AcceptedPlainText);

static void AcceptedFormatted(benchmark::State& state) {
  const ScopedConfig config(DefaultSeverityMask);
  int value = 42;
  // Built outside the loop, so making the string is not timed.
  const std::string name = "placement";
  for (auto _ : state) Tamrel::Log::InfoFormat("value {0} for {1}", value, name);
}
BENCHMARK(AcceptedFormatted);

#ifdef LOGGER_BENCH_SPDLOG
namespace {
// Constructs the logger directly and so bypasses spdlog's registry, which refuses duplicate names;
// that lets each benchmark reuse "bench". The _mt sink takes a mutex for each accepted message,
// and that cost is part of the accepted timings.
std::shared_ptr<spdlog::logger> NullLogger(spdlog::level::level_enum level) {
  auto logger = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_level(level);
  return logger;
}
}  // namespace

static void Spdlog_RejectedByLevel(benchmark::State& state) {
  // Info ranks below warn, so the call returns before it formats anything.
  auto logger = NullLogger(spdlog::level::warn);
  int value = 42;
  for (auto _ : state) {
    logger->info("value {}", value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Spdlog_RejectedByLevel);

static void Spdlog_AcceptedPlainText(benchmark::State& state) {
  auto logger = NullLogger(spdlog::level::trace);
  for (auto _ : state) logger->info("a fixed message");
}
BENCHMARK(Spdlog_AcceptedPlainText);

static void Spdlog_AcceptedFormatted(benchmark::State& state) {
  auto logger = NullLogger(spdlog::level::trace);
  int value = 42;
  const std::string name = "placement";
  // The logger formats the arguments before it hands the message to the sink, so this pays for the
  // formatting although the sink drops the result.
  for (auto _ : state) logger->info("value {} for {}", value, name);
}
BENCHMARK(Spdlog_AcceptedFormatted);
#endif

BENCHMARK_MAIN();
