// Sample creatives of the server emulator's content folder and damaged copies of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace MediaTest {

inline std::filesystem::path Content(const std::string& relative) {
  return std::filesystem::path(COPTER_ASSETS_DIR) / "backend" / "content" / relative;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first `keep` parts of `bytes` (0..1 of its length).
inline std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, double keep) {
  bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
  return bytes;
}

// Bytes no decoder recognises, of a fixed pseudo-random pattern.
inline std::vector<std::uint8_t> Garbage(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

}  // namespace MediaTest
