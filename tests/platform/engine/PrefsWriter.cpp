// Child program of the PrefsStore tests: saves known values to the store named on the command
// line, reports "saved" on stdout and then waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "engine/store/PrefsStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <store file>\n", argv[0]);
    return 2;
  }
  Engine::PrefsStore store(argv[1]);
  store.SetInt("score", 4200);
  store.SetFloat("volume", 0.3f);
  store.SetString("pilot", "Ada");
  if (!store.Save()) {
    std::fputs("failed\n", stdout);
    return 1;
  }
  // Changed after the save: must not survive the kill.
  store.SetInt("score", -1);
  store.SetString("unsaved", "lost");

  std::fputs("saved\n", stdout);
  std::fflush(stdout);
  for (;;) pause();
}
