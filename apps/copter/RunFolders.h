// The folders of one run of the game: its packaged data and its saved data. A headless run
// that names no saved-data folder gets a fresh temporary one, removed when the run ends, so
// that it starts like a first launch and never writes into the player's saved data.
#pragma once

#include <filesystem>
#include <string>

#include "Options.h"

namespace CopterApp {

class RunFolders {
 public:
  // Throws std::runtime_error with a message for the player when a named data folder is not
  // a folder or the temporary folder cannot be made.
  RunFolders(const Options& options, bool windowed);
  ~RunFolders();
  RunFolders(const RunFolders&) = delete;
  RunFolders& operator=(const RunFolders&) = delete;

  // Empty where the engine's defaults apply (data found from the executable, the player's
  // saved data and cache).
  const std::string& data() const { return data_; }
  const std::string& persistent() const { return persistent_; }
  const std::string& cache() const { return cache_; }
  // True when the saved data lives in a temporary folder of this run only.
  bool temporary() const { return !temporary_.empty(); }

 private:
  std::string data_;
  std::string persistent_;
  std::string cache_;
  std::filesystem::path temporary_;
};

}  // namespace CopterApp
