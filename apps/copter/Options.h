// The copter executable's command line: a small options record and its parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CopterApp {

struct Screenshot {
  std::string file;
  std::optional<float> atSeconds;  // unscaled game time since start-up; unset: the run's last frame
};

struct Options {
  // Neither flag: a window when a display is present, headless otherwise.
  bool window = false;
  bool headless = false;
  std::vector<Screenshot> screenshots;  // each --screenshot FILE, timed by the --at after it
  bool lab = false;                     // the destruction lab's scripted run instead of the game
  // Stops the run after this many frames in every mode; unset: see kDefaultFrames.
  std::optional<int> frames;
  std::optional<float> seconds;     // game time to play once the game scene is active
  float dt = 1.0f / 60.0f;          // fixed frame time
  std::uint32_t seed = 1;
  std::string level;        // one level for every round; empty: the levels of levels/sequence.json in turn
  std::string input;        // scripted input timeline file (JSON); empty: none
  bool mute = false;        // no sound in a window either (headless runs never have any)
  std::string device;      // device profile file; empty: device/default.json in the data folder
  std::string mediation;   // the ad mediation's simulated networks; empty: sdks/mediation-networks.json
  std::string serversUrl;  // real servers' base URL (http or https); empty: the in-process emulator
  bool noBackend = false;  // no servers at all
  std::string dataFolder;        // packaged data; empty: found from the executable's folder
  std::string persistentFolder;  // saved data; empty: the player's (window) or a fresh one (headless)
  bool help = false;
};

// Frames of a headless run that nothing else ends (no --seconds, no timed screenshot).
inline constexpr int kDefaultFrames = 120;

// Parses argv[1..]; on a bad argument returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// True for an absolute http or https URL with a host and nothing unprintable in it.
bool IsHttpUrl(std::string_view url);

const char* Usage();

}  // namespace CopterApp
