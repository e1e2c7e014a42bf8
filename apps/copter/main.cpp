// The game executable. Until the game's scenes exist it boots the engine on an empty first
// scene, runs a few frames and reports what it did.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/Engine.h"

namespace {

struct Arguments {
  int frames = 10;
  bool headless = true;
};

bool ParseInt(std::string_view text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

bool Parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      if (!ParseInt(argv[++i], args.frames) || args.frames < 0) return false;
    } else if (a == "--headless") {
      args.headless = true;
    } else if (a == "--help" || a == "-h") {
      return false;
    } else {
      std::fprintf(stderr, "copter: unknown argument '%s'\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) {
    std::fprintf(stderr, "usage: copter [--headless] [--frames N]\n");
    return 2;
  }

  Engine::RunOptions options;
  options.batchMode = args.headless;
  options.fixedFrameTime = 1.0f / 60.0f;
  Engine::Runtime runtime(options);
  Engine::SceneManager::RegisterScene("Empty", [](Engine::Scene&) {});
  runtime.Boot("Empty");
  const int frames = runtime.Run(args.frames);
  std::printf("copter: engine booted scene '%s' and ran %d frames (%.3f s of game time)\n",
              Engine::SceneManager::GetActiveScene()->name().c_str(), frames, Engine::Time::time());
  return 0;
}
