// The copter executable's command line: a small options record and its parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CopterApp {

struct Screenshot {
  std::string file;
  float atSeconds = 0.0f;  // unscaled game time since start-up
};

struct Options {
  // Neither flag: a window when a display is present, headless otherwise.
  bool window = false;
  bool headless = false;
  std::vector<Screenshot> screenshots;  // each --screenshot FILE, timed by the --at after it
  bool lab = false;                     // the destruction lab's scripted run instead of the game
  int frames = 120;                 // used when no --seconds is given
  std::optional<float> seconds;     // game time to play once the game scene is active
  float dt = 1.0f / 60.0f;          // fixed frame time
  std::uint32_t seed = 1;
  std::string level = "default";
  bool help = false;
};

// Parses argv[1..]; on a bad argument returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* Usage();

}  // namespace CopterApp
