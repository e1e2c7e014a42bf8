// Choosing and making the folders of one run.
#include "RunFolders.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace CopterApp {

RunFolders::RunFolders(const Options& options, bool windowed) {
  std::error_code error;
  if (!options.dataFolder.empty()) {
    if (!std::filesystem::is_directory(options.dataFolder, error))
      throw std::runtime_error("--data: not a folder: " + options.dataFolder);
    data_ = std::filesystem::absolute(options.dataFolder, error).string();
  }
  if (!options.persistentFolder.empty()) {
    persistent_ = std::filesystem::absolute(options.persistentFolder, error).string();
    return;
  }
  if (windowed) return;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder for the run's saved data: " + error.message());
  // mkdtemp makes a new folder with a name nobody else holds, readable by this user only.
  std::string pattern = (base / "copter-run-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + base.string());
  temporary_ = pattern;
  persistent_ = (temporary_ / "persistent").string();
  cache_ = (temporary_ / "cache").string();
}

RunFolders::~RunFolders() {
  if (temporary_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(temporary_, ignored);
}

}  // namespace CopterApp
