// Small fixtures for logger tests: an output that records what reaches it and a configuration
// whose every property a test sets directly.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/logger/ILoggerOutput.h"
#include "kit/core/logger/ILoggerOutputConfig.h"
#include "kit/core/logger/Logger.h"

namespace LoggerTest {

using namespace Tamrel::FilteredLogger;

// Records what a logger delivers so that tests can inspect it afterwards. MakeConfig wraps a
// RecordingOutput in a TestConfig, which is handed to a Logger; each delivered message is then
// stored as one entry, in order of arrival. A mutex guards the entries, so outputs may be written
// from several threads while a test reads them. Passing NoLoaders to the Logger keeps outside
// configuration away.
struct Line {
  std::string text;
  Severity severity;
  std::uint32_t priority;
  const ::Engine::Object* context;
};

class RecordingOutput final : public ILoggerOutput {
 public:
  void Log(std::string_view message, std::uint32_t priority, Severity severity, const ::Engine::Object* context) override {
    const std::lock_guard lock(mutex_);
    // The message is a view that may end with the call, so its text is copied.
    lines_.push_back({std::string(message), severity, priority, context});
  }
  void Log(std::string_view message, std::uint32_t priority, Severity severity) override {
    // Takes no lock here, since the overload it calls does so and std::mutex cannot be locked
    // twice by one thread.
    Log(message, priority, severity, nullptr);
  }
  std::vector<Line> Lines() const {
    const std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so callers can walk through it while other threads keep
    // logging.
    return lines_;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    // Works on the copy from Lines and must not hold the mutex itself.
    for (const auto& line : Lines()) texts.push_back(line.text);
    return texts;
  }
  std::size_t Count() const {
    const std::lock_guard lock(mutex_);
    return lines_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// The output type name doubles as the class identity: configurations with the same name share
// one output, created by the first of them.
inline LoggerOutputType RecorderType(const std::shared_ptr<RecordingOutput>& output, std::string name = "Tests.Recorder") {
  // The factory hands out the caller's recorder instead of a new one, and its captured pointer
  // keeps that recorder alive.
  return LoggerOutputType(std::move(name), [output] { return output; });
}

class TestConfig final : public ILoggerOutputConfig {
 public:
  std::optional<std::vector<CategoryConfig>> categories;
  Severity typeFilter = DefaultSeverityMask;
  LoggerOutputType outputType;
  bool disableBuiltInOutput = true;

  // Null means that there are no category filters. Otherwise the pointer leads into this object
  // and is valid only until categories is reset or the config is destroyed.
  const std::vector<CategoryConfig>* Categories() const override { return categories ? &*categories : nullptr; }
  Severity TypeFilter() const override { return typeFilter; }
  LoggerOutputType OutputProviderType() const override { return outputType; }
  bool DisableBuiltInOutput() const override { return disableBuiltInOutput; }
};

inline std::shared_ptr<TestConfig> MakeConfig(const std::shared_ptr<RecordingOutput>& output,
                                              Severity filter = DefaultSeverityMask,
                                              std::optional<std::vector<CategoryConfig>> categories = std::nullopt) {
  auto config = std::make_shared<TestConfig>();
  // Every config made here gets the same type name, so a test that wants two recorders on one
  // logger has to replace outputType on one of them.
  config->outputType = RecorderType(output);
  config->typeFilter = filter;
  config->categories = std::move(categories);
  return config;
}

inline std::vector<Logger::LoaderFactory> NoLoaders() { return {}; }

}  // namespace LoggerTest
