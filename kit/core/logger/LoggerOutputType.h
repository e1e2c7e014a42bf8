// Names an output class and makes instances of it: what a configuration's OutputProviderType
// is. Two configurations name the same output when the full names are equal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/core/logger/ILoggerOutput.h"

namespace Tamrel::FilteredLogger {

class LoggerOutputType {
 public:
  using Factory = std::function<std::shared_ptr<ILoggerOutput>()>;

  LoggerOutputType() = default;  // names no class
  LoggerOutputType(std::string fullName, Factory factory) : fullName_(std::move(fullName)), factory_(std::move(factory)) {}

  // An output class with a static FullName, created with no arguments.
  template <class T>
  static LoggerOutputType Of() {
    return LoggerOutputType(std::string(T::FullName), [] { return std::make_shared<T>(); });
  }

  // The class named by a configuration's `outputType`: "Full.Name" or "Full.Name, Module".
  // Empty or unknown names give no class. A generic name (ending in "]]") that names nothing
  // raises ArgumentException.
  static LoggerOutputType FromName(std::string_view typeName);

  const std::string& FullName() const { return fullName_; }
  bool IsEmpty() const { return fullName_.empty() || !factory_; }
  // A new instance, or null when the class cannot be created.
  std::shared_ptr<ILoggerOutput> CreateInstance() const;

  friend bool operator==(const LoggerOutputType& a, const LoggerOutputType& b) { return a.fullName_ == b.fullName_; }

 private:
  std::string fullName_;
  Factory factory_;
};

}  // namespace Tamrel::FilteredLogger
