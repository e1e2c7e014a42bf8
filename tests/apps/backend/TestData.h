// The small data folder of these tests (tests/apps/backend/data) and a fixture serving it.
#pragma once

#include <filesystem>
#include <string>

#include "BackendFixture.h"

namespace BackendTest {

inline std::filesystem::path TestDataDir() { return BACKEND_TEST_DATA_DIR; }

class TestDataFixture : public BackendFixture {
 protected:
  std::filesystem::path DataDir() const override { return TestDataDir(); }
};

// Parses a JSON answer; a discarded value when it is not JSON.
inline nlohmann::json ParsedBody(const Engine::Net::HttpResponse& response) {
  return nlohmann::json::parse(response.body, nullptr, false);
}

}  // namespace BackendTest
