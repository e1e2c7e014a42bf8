// The kit's exception types, named after the errors the original framework raised, so that
// callers catch the same kinds of failure (argument misuse, invalid state, I/O, aborted threads).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace Tamrel {

class ArgumentException : public std::invalid_argument {
 public:
  explicit ArgumentException(const std::string& message, std::string paramName = {})
      : std::invalid_argument(message), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const noexcept { return paramName_; }

 private:
  std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
 public:
  explicit ArgumentNullException(std::string paramName, const std::string& message = "Value cannot be null.")
      : ArgumentException(message, std::move(paramName)) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
 public:
  ArgumentOutOfRangeException(std::string paramName, const std::string& message)
      : ArgumentException(message, std::move(paramName)) {}
};

class InvalidOperationException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class NotSupportedException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class IOException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by work running on a thread of ThreadUtility to abort it; the runner reports it as
// an abort rather than as an unexpected error.
class ThreadAbortException : public std::runtime_error {
 public:
  ThreadAbortException() : std::runtime_error("Thread was being aborted.") {}
};

}  // namespace Tamrel
