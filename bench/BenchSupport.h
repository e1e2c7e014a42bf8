// Shared by the benchmarks: run options with a manual clock, batch mode and folders of the
// benchmark's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <string>

#include "engine/runtime/Runtime.h"

// The folder a benchmark's runtime keeps its files in: <temp>/copter-<name>.
inline std::filesystem::path BenchFolder(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("copter-" + name);
}

inline Engine::RunOptions BenchRunOptions(const std::string& name) {
  Engine::RunOptions options;
  options.manualClock = true;
  options.batchMode = true;
  options.persistentDataPath = (BenchFolder(name) / "persistent").string();
  options.temporaryCachePath = (BenchFolder(name) / "cache").string();
  return options;
}
