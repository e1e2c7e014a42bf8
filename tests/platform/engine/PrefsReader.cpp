// Child program of the PrefsStore tests: opens the store named on the command line as a user
// whom file permissions bind (it gives up root rights first) and reports what the store shows.
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "engine/log/Debug.h"
#include "engine/store/PrefsStore.h"

namespace {

constexpr uid_t kUnprivileged = 65534;  // the conventional "nobody"
constexpr int kCannotTest = 77;         // no unprivileged user to be, or it cannot reach the file

bool DropRootRights() {
  if (geteuid() != 0) return true;
  if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0) return false;
  // Changing the user clears the dumpable flag, which the leak checker needs to inspect us.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  return geteuid() != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <store file> <integer key>\n", argv[0]);
    return 2;
  }
  struct stat info {};
  if (!DropRootRights() || stat(argv[1], &info) != 0) return kCannotTest;

  Engine::ScopedLogCapture capture;
  Engine::PrefsStore store(argv[1]);
  std::printf("persistent %d\n", store.isPersistent() ? 1 : 0);
  std::printf("value %d\n", store.GetInt(argv[2], -1));
  std::printf("read-only logged %d\n", capture->Contains(Engine::LogType::Error, "read-only") ? 1 : 0);
  store.SetInt(argv[2], -2);
  std::printf("saved %d\n", store.Save() ? 1 : 0);
  return 0;
}
