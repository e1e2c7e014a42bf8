// A downloads provider for queue and download-manager tests: it records every started download
// and finishes one only when the test says so, successfully or not.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kit/crosspromo/AssetsDownloadManager.h"

namespace CrossPromoTest {

class ManualDownloads final : public Tamrel::CrossPromo::ITemporaryResourceDownloads {
 public:
  void DownloadTemporaryResource(const std::string& url, std::int32_t, std::function<void(const std::string&, const std::string&)> succeeded,
                                 std::function<void(const std::string&)> failed) override {
    const std::lock_guard lock(mutex_);
    started_.push_back(url);
    running_.push_back({url, std::move(succeeded), std::move(failed)});
  }

  std::vector<std::string> Started() const {
    const std::lock_guard lock(mutex_);
    return started_;
  }
  // Finishes the running download of `url`; false when none runs.
  bool Finish(const std::string& url, bool success) {
    Running done;
    {
      const std::lock_guard lock(mutex_);
      const auto found = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.url == url; });
      if (found == running_.end()) return false;
      done = std::move(*found);
      running_.erase(found);
    }
    if (success) {
      done.succeeded(url, "/local/" + url);
    } else {
      done.failed(url);
    }
    return true;
  }

 private:
  struct Running {
    std::string url;
    std::function<void(const std::string&, const std::string&)> succeeded;
    std::function<void(const std::string&)> failed;
  };
  mutable std::mutex mutex_;
  std::vector<std::string> started_;
  std::vector<Running> running_;
};

}  // namespace CrossPromoTest
