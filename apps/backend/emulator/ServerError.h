// Backend::ServerError: what the emulator throws when its data is unusable or it cannot serve.
#pragma once

#include <stdexcept>
#include <string>

namespace Backend {

class ServerError : public std::runtime_error {
 public:
  explicit ServerError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Backend
