// The outcome of loading media from outside data: the loaded object, or a text saying why not.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace Engine::Media {

// Either a value or an error text; loading never throws for bad input.
template <class T>
class LoadResult {
 public:
  static LoadResult Success(std::shared_ptr<T> value) { return LoadResult(std::move(value), {}); }
  static LoadResult Failure(std::string error) { return LoadResult(nullptr, std::move(error)); }

  explicit operator bool() const { return value_ != nullptr; }
  const std::shared_ptr<T>& value() const { return value_; }
  T* operator->() const { return value_.get(); }
  const std::string& error() const { return error_; }

 private:
  LoadResult(std::shared_ptr<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}

  std::shared_ptr<T> value_;
  std::string error_;
};

}  // namespace Engine::Media
